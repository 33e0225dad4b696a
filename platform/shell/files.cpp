#include "platform/shell/files.h"

#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tonvista::shell {
namespace {

// Guards the handler, which tests swap from their own thread.
QMutex faultLock;
FileFaultHandler &faultHandler()
{
    static FileFaultHandler handler;
    return handler;
}

int injectedFault(FileStep step, const QString &path)
{
    FileFaultHandler handler;
    {
        QMutexLocker locker(&faultLock);
        handler = faultHandler();
    }
    return handler ? handler(step, path) : 0;
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Closes on every way out.
class Descriptor final
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    [[nodiscard]] int get() const { return m_fd; }
    // The close's own result: a delayed write error shows here.
    int reset()
    {
        const int rc = m_fd >= 0 ? ::close(m_fd) : 0;
        m_fd = -1;
        return rc;
    }

private:
    int m_fd;
};

int makeOneFolder(const QString &path)
{
    if (const int fault = injectedFault(FileStep::MakeFolder, path))
        return fault;
    if (::mkdir(native(path).constData(), 0777) == 0)
        return 0;
    const int error = errno;
    return error == EEXIST && QFileInfo(path).isDir() ? 0 : error;
}

int writeAll(int fd, const char *data, ssize_t size, const QString &path)
{
    while (size > 0) {
        if (const int fault = injectedFault(FileStep::Write, path))
            return fault;
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        size -= written;
    }
    return 0;
}

int copyBytes(int from, int to, const QString &toPath)
{
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            return 0;
        if (const int error = writeAll(to, buffer, got, toPath))
            return error;
    }
}

// A name beside to that nothing has, for the copy on its way.
QString partName(const QString &to)
{
    const QFileInfo target(to);
    return target.absolutePath() + u"/."_s + target.fileName() + u".part-"_s
        + QString::number(QRandomGenerator::global()->generate(), 36);
}

// Writes the copy under a name of its own; the created file's name in part.
int writePart(const QString &from, const QString &to, QString *part)
{
    Descriptor source(::open(native(from).constData(), O_RDONLY | O_CLOEXEC));
    if (source.get() < 0)
        return errno;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
        const QString candidate = partName(to);
        if (const int fault = injectedFault(FileStep::CreateFile, candidate))
            return fault;
        fd = ::open(native(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            *part = candidate;
        else if (errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    Descriptor target(fd);
    if (const int error = copyBytes(source.get(), target.get(), to))
        return error;
    if (::fsync(target.get()) != 0)
        return errno;
    return target.reset() != 0 ? errno : 0;
}

int renameNoReplace(const QString &from, const QString &to)
{
    if (const int fault = injectedFault(FileStep::Rename, to))
        return fault;
    const QByteArray source = native(from);
    const QByteArray target = native(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without that kind of rename: a link fails as well when
    // the name is taken.
    if (::link(source.constData(), target.constData()) != 0)
        return errno;
    ::unlink(source.constData());
    return 0;
}

} // namespace

QString FileResult::cause() const
{
    switch (error) {
    case 0: return {};
    case ENOSPC:
    case EDQUOT: return u"Kein Speicherplatz mehr frei."_s;
    case EACCES:
    case EPERM: return u"Keine Berechtigung."_s;
    case EROFS: return u"Der Datenträger ist schreibgeschützt."_s;
    case ENOENT: return u"Datei oder Ordner nicht vorhanden."_s;
    case ENOTDIR: return u"Ein Teil des Pfades ist kein Ordner."_s;
    case EEXIST: return u"Der Name ist schon vergeben."_s;
    case EIO: return u"Fehler beim Lesen oder Schreiben des Datenträgers."_s;
    case EFBIG: return u"Die Datei ist zu groß."_s;
    default: return QString::fromLocal8Bit(std::strerror(error)) + u'.';
    }
}

FileResult makeFolders(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (QFileInfo(absolute).isDir())
        return {};
    // The missing levels from the top down.
    QStringList missing;
    for (QString level = absolute; !level.isEmpty() && !QFileInfo::exists(level);
         level = QFileInfo(level).path()) {
        missing.prepend(level);
        if (level == QFileInfo(level).path())
            break;
    }
    for (const QString &level : std::as_const(missing)) {
        if (const int error = makeOneFolder(level))
            return {error};
    }
    return {QFileInfo(absolute).isDir() ? 0 : ENOTDIR};
}

FileResult copyToNewFile(const QString &from, const QString &to)
{
    QString part;
    int error = writePart(from, to, &part);
    if (!error)
        error = renameNoReplace(part, to);
    if (error && !part.isEmpty())
        ::unlink(native(part).constData());
    return {error};
}

FileResult renameToNewName(const QString &from, const QString &to)
{
    return {renameNoReplace(from, to)};
}

void setFileFaultHandler(FileFaultHandler handler)
{
    QMutexLocker locker(&faultLock);
    faultHandler() = std::move(handler);
}

} // namespace tonvista::shell
