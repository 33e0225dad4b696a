#include "engine/clsfileio.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tonvista {

clsFileIo::~clsFileIo()
{
    CloseFile();
}

bool clsFileIo::isOpen() const
{
    return !FileName.isEmpty() && FileHandle != InvalidHandle;
}

bool clsFileIo::OpenFile(const QString &path)
{
    CloseFile();
    const QByteArray native = QFile::encodeName(path);
    int fd = InvalidHandle;
    // A zero byte would cut the path short and name another file.
    if (!native.isEmpty() && !native.contains('\0')) {
        do {
            fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
    }
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Somebody else writes this file; sharing it would interleave chunks.
        ::close(fd);
        fd = InvalidHandle;
    }
    FileHandle = fd;
    if (fd < 0)
        return false;
    FileName = path;
    return true;
}

bool clsFileIo::CloseFile()
{
    if (!isOpen())
        return false;
    // The descriptor is gone after close() whatever it reports; never retry.
    LastResult = ::close(FileHandle) == 0 ? 0 : errno;
    FileHandle = InvalidHandle;
    return true;
}

bool clsFileIo::WriteBytes(const char *data, quint32 length)
{
    if (!isOpen() || (data == nullptr && length > 0))
        return false;
    const off_t before = ::lseek(FileHandle, 0, SEEK_END);
    quint32 done = 0;
    while (done < length) {
        const ssize_t n = ::write(FileHandle, data + done, length - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            LastResult = errno;
            BytesWritten = qint32(done);
            if (before >= 0 && done > 0) {
                while (::ftruncate(FileHandle, before) != 0 && errno == EINTR) {
                }
            }
            return false;
        }
        done += quint32(n);
    }
    BytesWritten = qint32(done);
    LastResult = 0;
    // The outcome of the flush is recorded; the piece itself has been written.
    if (::fdatasync(FileHandle) != 0)
        LastResult = errno;
    return true;
}

} // namespace tonvista
