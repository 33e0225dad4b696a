#pragma once

#include "engine/clsfileio.h"
#include "engine/mpegframes.h"

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <deque>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace tonvista {

// The program-wide recording state and its one file writer. The stream's
// MPEG audio frames go unchanged into one MP3 file per title in the
// recordings folder: a file begins at a frame header and ends after a whole
// frame, so every file decodes by itself.
//
// Title changes and chunks arrive on the download thread in stream order,
// so a file ends where the title's metadata stands in the stream: the frame
// that straddles the change stays with the old title, the new file begins
// at the next frame header. A title that ends before a frame begins gets no
// file. Files are made only when a frame is to be written: a stream without
// MPEG audio gives none. Only whole frames are written: a frame cut by
// switching off, by the end of the download or by the program's close is
// left out.
class Recording final {
public:
    // Why recording switched itself off.
    enum class Failure {
        NoFrames,   // ten seconds of stream without an MPEG audio frame
        WriteFailed // a file could not be written (disk full, device error)
    };
    struct FailureReport {
        Failure failure = Failure::WriteFailed;
        int error = 0;   // errno of a failed write
        QString folder;  // the recordings folder
    };
    // Called on the download thread once recording has switched itself off;
    // it must not call back into the recording.
    using FailureHandler = std::function<void(const FailureReport &)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::chrono::seconds NoFrameLimit{10};
    // Title changes kept for frames still to come (a stream whose titles
    // change faster than its frames arrive loses the oldest).
    static constexpr std::size_t MaxPendingTitles = 256;

    // The program's one recording; tests make their own.
    static Recording &instance();
    Recording() = default;
    Recording(const Recording &) = delete;
    Recording &operator=(const Recording &) = delete;

    // A title read from the stream's metadata, at its place among the
    // chunks. A title that differs from the previous one gets a file name
    // from it and the present time; its file begins at the next frame.
    void titleRead(const QString &title);
    void titleRead(const QString &title, const QDateTime &now);

    // The download procedure's recording part: a data chunk, or data ==
    // nullptr at the end of the download. The header block (data with length
    // 0) is not recording's and is ignored.
    void onStreamDownload(const char *data, quint32 length);

    // Window thread; the stopped look of the playback buttons clears it, and
    // so does a failure.
    void setRecordRequested(bool on);
    [[nodiscard]] bool recordRequested() const;

    void setFailureHandler(FailureHandler handler);
    // The time that counts the stream without frames (tests set their own).
    void setClock(Clock clock);

    [[nodiscard]] QString currentTitle() const;
    [[nodiscard]] QString previousTitle() const;
    [[nodiscard]] QString recordingFileName() const;
    // The file the stream's frames go to now has been opened (or tried; or
    // is done: the download ended).
    [[nodiscard]] bool recordingFileOpen() const;

    // The start-up sets it from paths().RecordingsFolder.
    void setRecordingsFolder(const QString &folderEndingWithSlash);
    [[nodiscard]] QString recordingsFolder() const;

private:
    void writeFrames(const std::vector<MpegFrameScanner::Span> &spans);
    [[nodiscard]] bool openTitleFile();
    // Makes the last title change at or before offset the one in effect.
    void takeTitleChangesUpTo(std::uint64_t offset);
    [[nodiscard]] bool framesMissing(bool chunkHasFrames);
    void fail(Failure failure, int error);

    // Guards everything below: a chunk and a title change never interleave.
    mutable std::mutex m_lock;
    QString m_recordingsFolder;
    QString m_currentTitle;
    QString m_previousTitle;
    QString m_recordingFileName;
    // The file frames go to now: the title in effect where the last frame
    // began. Opened, or tried, or done once the download ended.
    QString m_fileName;
    bool m_recordingFileOpen = false;
    // Title changes that no frame has reached yet, in stream order: a frame
    // begun before one still belongs to the title before.
    struct TitleChange {
        std::uint64_t offset = 0;
        QString fileName;
    };
    std::deque<TitleChange> m_titleChanges;
    // Stream position from which recording is on: a frame begun while it
    // was off is not recorded.
    std::uint64_t m_recordingFrom = 0;
    bool m_recordedLastChunk = false;
    MpegFrameScanner m_scanner;
    clsFileIo m_writer;
    std::optional<std::chrono::steady_clock::time_point> m_framelessSince;
    FailureHandler m_failureHandler;
    Clock m_clock;

    std::atomic<bool> m_recordRequested{false};
};

// The text without the characters : / \ ? * | < > and the double quote.
[[nodiscard]] QString RemoveInvalidFileNameChars(const QString &text);

// "Tonvista#ddmmyyhhnnss#Title.mp3" in the folder; a title too long for a
// file name is shortened at a character boundary.
[[nodiscard]] QString RecordingFileNameFor(const QString &folder, const QString &title,
                                           const QDateTime &now);

// What the user is told when recording switched itself off.
[[nodiscard]] QString recordingFailureText(const Recording::FailureReport &report);

// The recording switch as the window sees it: switched on and off by the
// record button, and telling when recording switched itself off.
class RecordingSwitch final : public QObject {
    Q_OBJECT

public:
    explicit RecordingSwitch(Recording &recording = Recording::instance(), QObject *parent = nullptr);
    ~RecordingSwitch() override;

    void setOn(bool on);
    [[nodiscard]] bool isOn() const;
    [[nodiscard]] QString recordingsFolder() const;

Q_SIGNALS:
    // Recording switched itself off (no MP3, a write failed): the button is
    // to be released and the user told recordingFailureText(report).
    void switchedOff(const tonvista::Recording::FailureReport &report);

private:
    Recording &m_recording;
};

} // namespace tonvista

Q_DECLARE_METATYPE(tonvista::Recording::FailureReport)
