#include "player/webdownload.h"

#include "platform/net/httpget.h"
#include "player/paths.h"

#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace tonvista {
namespace {

// Anything shorter is a failure, an empty answer or too small to be a picture.
constexpr qsizetype MinimumPictureBytes = 100;

// Replaces the whole file only once the new bytes are safely written, so a
// failed write leaves the previous picture in the cache.
bool writeWholeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

QByteArray DownloadText(const QString &address)
{
    return net::getAnyStatus(address);
}

bool FetchStationPicture(const QString &address)
{
    const QByteArray body = DownloadText(address);
    if (body.size() < MinimumPictureBytes)
        return DownloadPictureHttps(address);
    return WriteFileIfChanged(PictureCacheFile(), body);
}

bool DownloadPictureHttps(const QString &address)
{
    QString secure = address;
    secure.replace(u"http://"_s, u"https://"_s, Qt::CaseSensitive);
    const std::optional<QByteArray> body = net::getStatus200(secure);
    if (!body)
        return false;
    return writeWholeFile(PictureCacheFile(), *body);
}

bool WriteFileIfChanged(const QString &path, const QByteArray &bytes)
{
    if (FileExists(path) && QFileInfo(path).size() == bytes.size() && ReadFileText(path) == bytes)
        return true;
    return writeWholeFile(path, bytes);
}

QByteArray ReadFileText(const QString &path)
{
    QFile file(path);
    if (file.size() == 0 || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace tonvista
