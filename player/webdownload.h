#pragma once

#include <QByteArray>
#include <QString>

// Text downloads and the station picture cache. Downloaded "text" is kept
// as bytes throughout, so every byte value of a picture survives.
namespace tonvista {

// The body of the address whatever the HTTP status; empty when nothing
// arrived (also for anything that is not an http or https address).
[[nodiscard]] QByteArray DownloadText(const QString &address);

// Fetches the picture at address into PictureCacheFile(). True when the
// cache file now holds the fetched body; the caller then loads the cache
// file, otherwise the address itself as a local file.
[[nodiscard]] bool FetchStationPicture(const QString &address);

// The second way: fetches the address with every "http://" turned into
// "https://" and stores the body in PictureCacheFile() when the answer is 200.
[[nodiscard]] bool DownloadPictureHttps(const QString &address);

// Writes bytes to path unless the file already holds exactly these bytes.
// False when the file could not be written; the old file then stays.
[[nodiscard]] bool WriteFileIfChanged(const QString &path, const QByteArray &bytes);

// The file's bytes; empty when it is missing, empty or cannot be read.
[[nodiscard]] QByteArray ReadFileText(const QString &path);

} // namespace tonvista
