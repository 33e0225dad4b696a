#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <optional>

// Text downloads and the station picture cache. Downloaded "text" is kept
// as bytes throughout, so every byte value of a picture survives.
namespace tonvista {

// The body of the address whatever the HTTP status; empty when nothing
// arrived (also for anything that is not an http or https address) and
// when the download failed: an error, a time-out, a stall, a body short of
// its announced length or larger than a text may be (16 MB), or *cancel
// set meanwhile (from any thread). A part of a text is never returned.
[[nodiscard]] QByteArray DownloadText(const QString &address, const std::atomic<bool> *cancel = nullptr);

// Fetches the picture at address into PictureCacheFile(). True when the
// cache file now holds the fetched body; the caller then loads the cache
// file, otherwise the address itself as a local file. A picture larger
// than 4 MB is a failed download; a picture cut off by a time-out or a
// stall counts with the bytes that arrived.
[[nodiscard]] bool FetchStationPicture(const QString &address);

// FetchStationPicture in its two halves, so the download can run on
// another thread while the one cache file is written on the window thread.
struct FetchedPicture
{
    QByteArray body;
    bool secondWay = false; // brought by the https way
};
// Both ways, writing nothing; nothing when neither brought a picture.
// Setting *cancel ends it early (with nothing).
[[nodiscard]] std::optional<FetchedPicture> DownloadStationPicture(const QString &address,
                                                                   const std::atomic<bool> *cancel = nullptr);
// Stores what a download brought the way FetchStationPicture does.
[[nodiscard]] bool StoreFetchedPicture(const FetchedPicture &picture);

// The second way: fetches the address with every "http://" turned into
// "https://" and stores the body in PictureCacheFile() when the answer is 200.
[[nodiscard]] bool DownloadPictureHttps(const QString &address);

// Writes bytes to path unless the file already holds exactly these bytes.
// False when the file could not be written; the old file then stays.
[[nodiscard]] bool WriteFileIfChanged(const QString &path, const QByteArray &bytes);

// The file's bytes; empty when it is missing, empty or cannot be read.
[[nodiscard]] QByteArray ReadFileText(const QString &path);

} // namespace tonvista
