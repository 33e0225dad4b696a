#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace tonvista::bench {

// The stream of the bench's Icecast server and its admin account.
struct IcecastMount
{
    QUrl stream;    // http://127.0.0.1:PORT/MOUNT
    QString admin;  // user name of the admin interface
    QString password;
};

// Announces a new song title on the mount (admin/metadata, updinfo).
[[nodiscard]] bool setTitle(const IcecastMount &mount, const QString &title);

// How fast the server answers a listener: milliseconds from connecting to
// the first byte of its answer, and to the end of the burst on connect.
struct ServerTimes
{
    double firstByteMs = 0;
    double burstMs = 0;
};

[[nodiscard]] std::optional<ServerTimes> probeServer(const IcecastMount &mount, qsizetype burstBytes);

} // namespace tonvista::bench
