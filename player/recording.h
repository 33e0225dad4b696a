#pragma once

#include <QColor>

#include "player/clsfileio.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <mutex>

class QLabel;
class QTimer;

namespace tonvista {

class MyButton;

// The program-wide recording state and its one file writer. The stream's
// bytes go unchanged into one MP3 file per title in the recordings folder.
class Recording final {
public:
    // The program's one recording; tests make their own.
    static Recording &instance();
    Recording() = default;
    Recording(const Recording &) = delete;
    Recording &operator=(const Recording &) = delete;

    // After the title has been parsed from the stream's metadata: stores it.
    // A title that differs from the previous one gets a file name from it and
    // the present time and starts a new file at the next chunk. Any thread.
    void titleRead(const QString &title);
    void titleRead(const QString &title, const QDateTime &now);

    // The download procedure's recording part: a data chunk, or data ==
    // nullptr at the end of the download. The header block (data with length
    // 0) is not recording's and is ignored. Runs on the download thread.
    void onStreamDownload(const char *data, quint32 length);

    // Window thread; the stopped look of the playback buttons clears it.
    void setRecordRequested(bool on);
    [[nodiscard]] bool recordRequested() const;

    [[nodiscard]] QString currentTitle() const;
    [[nodiscard]] QString previousTitle() const;
    [[nodiscard]] QString recordingFileName() const;
    [[nodiscard]] bool recordingFileOpen() const;
    [[nodiscard]] bool frameSyncFound() const;

    // The start-up sets it from paths().RecordingsFolder.
    void setRecordingsFolder(const QString &folderEndingWithSlash);
    [[nodiscard]] QString recordingsFolder() const;

private:
    // Guards the title state below. Held only to copy or store it, never over
    // file I/O, so a title change on the window thread never waits for a disk.
    mutable std::mutex m_stateLock;
    QString m_recordingsFolder;
    QString m_currentTitle;
    QString m_previousTitle;
    QString m_recordingFileName;
    bool m_recordingFileOpen = false;
    bool m_frameSyncFound = false;
    // Counts title changes, so that a chunk that ran alongside one does not
    // put back the flags the change has just cleared.
    quint64 m_titleGeneration = 0;

    std::atomic<bool> m_recordRequested{false};

    // Serialises download calls: the writer and the flag below are theirs.
    std::mutex m_writerLock;
    clsFileIo m_writer;
    bool m_recordingOpenFailed = false;
};

// The text without the characters : / \ ? * | < > and the double quote.
[[nodiscard]] QString RemoveInvalidFileNameChars(const QString &text);

// "Tonvista#ddmmyyhhnnss#Title.mp3" in the folder; a title too long for a
// file name is shortened at a character boundary.
[[nodiscard]] QString RecordingFileNameFor(const QString &folder, const QString &title,
                                           const QDateTime &now);

// The record button's click: the toggle state it has now switches
// recording on or off, with the button's tooltip, the blink timer and the
// caption's look.
void ToggleRecording(MyButton *btnRecord, QLabel *label4, QTimer *tmrRecord);

// The recordings folder in the desktop's file manager.
void OpenRecordingsFolder();

// Every 300 ms while recording: the caption switches between red at 12 pt
// and its normal grey at 8 pt.
void BlinkRecordCaption(QLabel *label4);

// The record caption's colour and size, as the blink and the playback look set them.
void setCaptionLook(QLabel *label, const QColor &colour, int pointSize);

} // namespace tonvista
