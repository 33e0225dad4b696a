#pragma once

#include <QString>
#include <QtGlobal>

namespace tonvista {

// The recording file writer: one file at a time, appended to in whole
// pieces, each flushed to the disk so that a crash loses at most the piece
// in flight. Used from one thread at a time (the download thread).
class clsFileIo final {
public:
    static constexpr int InvalidHandle = -1;

    clsFileIo() = default;
    ~clsFileIo();
    clsFileIo(const clsFileIo &) = delete;
    clsFileIo &operator=(const clsFileIo &) = delete;

    // Handle of the open file, InvalidHandle when none is open.
    int FileHandle = InvalidHandle;
    // 0 when the last write, flush or close succeeded, else its errno.
    qint32 LastResult = 0;
    // Byte count the last write reported.
    qint32 BytesWritten = 0;
    // Path of the file opened last; "" until the first successful open.
    QString FileName;

    // Opens the file for writing, creating it when missing and appending to
    // it when it exists (a recording switched off and on within one title
    // stays one piece). Fails when another writer holds the file's lock.
    // A file still open here is closed first.
    [[nodiscard]] bool OpenFile(const QString &path);
    // True when an open file has been closed.
    bool CloseFile();
    // Appends the bytes and flushes them to the disk. A write that fails
    // (disk full, an error of the device) is undone: the file is cut back to
    // its size before it, so it never ends in part of a piece. LastResult
    // then holds the write's errno.
    bool WriteBytes(const char *data, quint32 length);
    [[nodiscard]] bool isOpen() const;
};

} // namespace tonvista
