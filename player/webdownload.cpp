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

std::optional<QByteArray> downloadSecondWay(const QString &address, const std::atomic<bool> *cancel)
{
    QString secure = address;
    secure.replace(u"http://"_s, u"https://"_s, Qt::CaseSensitive);
    return net::getStatus200(secure, {net::PictureBodyCap, cancel});
}

} // namespace

QByteArray DownloadText(const QString &address, const std::atomic<bool> *cancel)
{
    net::Fetched fetched = net::getAnyStatus(address, {net::TextBodyCap, cancel});
    return fetched.whole ? std::move(fetched.body) : QByteArray();
}

std::optional<FetchedPicture> DownloadStationPicture(const QString &address, const std::atomic<bool> *cancel)
{
    QByteArray body = net::getAnyStatus(address, {net::PictureBodyCap, cancel}).body;
    if (body.size() >= MinimumPictureBytes)
        return FetchedPicture{std::move(body), false};
    if (cancel && cancel->load())
        return std::nullopt;
    if (std::optional<QByteArray> secure = downloadSecondWay(address, cancel))
        return FetchedPicture{std::move(*secure), true};
    return std::nullopt;
}

bool StoreFetchedPicture(const FetchedPicture &picture)
{
    // The second way saves whatever it got; the first spares an unchanged file.
    if (picture.secondWay)
        return writeWholeFile(PictureCacheFile(), picture.body);
    return WriteFileIfChanged(PictureCacheFile(), picture.body);
}

bool FetchStationPicture(const QString &address)
{
    const std::optional<FetchedPicture> picture = DownloadStationPicture(address);
    return picture && StoreFetchedPicture(*picture);
}

bool DownloadPictureHttps(const QString &address)
{
    const std::optional<QByteArray> body = downloadSecondWay(address, nullptr);
    return body && writeWholeFile(PictureCacheFile(), *body);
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
