#pragma once

#include <QString>

#include <functional>

class QTimer;
class QWidget;

namespace tonvista {

// The station catalogue brought up to date from the product web site's
// update file. Everything runs on the window thread; the routine lets the
// window messages through at each line, so the window stays usable, and
// shows its progress in the status popup over mainWindow.

enum class UpdateOutcome {
    Updated,     // every line read, the revision and date stored
    NoNewUpdate, // the file has the stored revision: nothing written
    Failed,      // told the user; the revision stays, so it runs again
    Cancelled,   // the main window closed meanwhile; the lines so far are kept
    Busy,        // another update runs: only a beep
};

// True when the update ran to its end or found no new update; false when
// https is missing, the download failed or the text is no update file. It
// shows its own messages in every case. A second request while one runs
// only beeps.
[[nodiscard]] bool UpdateStationList(QWidget *mainWindow);
[[nodiscard]] UpdateOutcome UpdateStationListOutcome(QWidget *mainWindow);

// The update after its download, for a text already in memory: reads it,
// stores its lines and the revision and refills the station list, with the
// popup's progress and every message. storedRevision is the installed one.
[[nodiscard]] UpdateOutcome UpdateStationListFromText(QWidget *mainWindow, const QString &text,
                                                      const QString &storedRevision);

// The start-up's check: runs the update, after a note, while the installed
// catalogue is the shipped one (Revision "0"). False only when https is
// missing; the update's own result is not used.
[[nodiscard]] bool CheckStationListAge(QWidget *mainWindow);

// The second download way: the body of a 200 answer read as ISO-8859-1,
// "" on anything else.
[[nodiscard]] QString DownloadTextHttp(const QString &url);

// Revision of the installed catalogue; "" when it cannot be read.
[[nodiscard]] QString readStoredRevision();

[[nodiscard]] bool isCatalogueUpdateRunning();
// Ends a running update at its next line (the main window unloads).
void cancelCatalogueUpdate();

// The two triggers on the main window: the update button (its click) and
// Timer3's one tick, two seconds after start.
void OnUpdateButtonClicked(QWidget *mainWindow);
void OnStationListAgeTimer(QTimer *timer3, QWidget *mainWindow);

// Whether the network library speaks https; replaceable by hosts that stand
// in for the library (an empty function restores the real check).
void setHttpsCheck(std::function<bool()> check);

// Longest run of lines stored between two commits; a killed update loses at
// most this much work.
inline constexpr int UpdateCommitSliceMs = 40;

} // namespace tonvista
