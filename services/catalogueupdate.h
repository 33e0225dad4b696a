#pragma once

#include "platform/db/database.h"

#include <QString>

#include <functional>

class QTimer;
class QWidget;

namespace tonvista {

// The station catalogue brought up to date from the product web site's
// update file: the window's side of CatalogueUpdateJob
// (catalogueupdatejob.h), which downloads and stores off the window thread.
// This part shows the progress in the status popup over mainWindow and the
// outcome in message boxes, and waits for the job while the window goes on:
// during the download the program's windows take no input (but the main
// window's close, which ends the update), while the lines are stored they
// are usable.

enum class UpdateOutcome {
    Updated,     // every line read, the revision and date stored
    NoNewUpdate, // the file has the stored revision: nothing written
    Failed,      // told the user; the revision stays, so it runs again
    WriteFailed, // the same, and told why the catalogue could not be written;
                 // nothing of the update is kept
    Cancelled,   // the main window closed meanwhile; nothing of it is kept
    Busy,        // another update runs: only a beep
};

// True when the update ran to its end or found no new update; false when
// https is missing, the download failed, the text is no update file or
// the catalogue could not be written. It shows its own messages in every
// case. A second request while one runs only beeps.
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

// Revision of the installed catalogue; "" when it cannot be read.
[[nodiscard]] QString readStoredRevision();

// The box's text when the catalogue could not be written: the failure and,
// on a line of its own, why (the folder of cataloguePath for a full disk).
[[nodiscard]] QString updateWriteFailureText(db::Failure cause, const QString &cataloguePath);

[[nodiscard]] bool isCatalogueUpdateRunning();
// Ends a running update and waits for its worker (the main window unloads):
// a download within about a second, the lines before the next one; the
// catalogue stays as it was.
void cancelCatalogueUpdate();

// The two triggers on the main window: the update button (its click) and
// Timer3's one tick, two seconds after start.
void OnUpdateButtonClicked(QWidget *mainWindow);
void OnStationListAgeTimer(QTimer *timer3, QWidget *mainWindow);

// Whether the network library speaks https; replaceable by hosts that stand
// in for the library (an empty function restores the real check).
void setHttpsCheck(std::function<bool()> check);

} // namespace tonvista
