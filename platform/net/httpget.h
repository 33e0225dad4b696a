#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

// Two blocking ways to fetch an address over HTTP or HTTPS. Both accept only
// http and https addresses, also after redirects, and block the calling
// thread until the transfer ends, fails or times out.
namespace tonvista::net {

struct Timeouts
{
    // Giving up on a server that does not accept the connection.
    std::chrono::milliseconds connect{std::chrono::seconds(15)};
    // Giving up on a transfer that has not moved a single byte for this long.
    std::chrono::milliseconds stall{std::chrono::seconds(30)};
};

// Process-wide; the defaults suit the player, tests shorten them.
void setTimeouts(const Timeouts &timeouts);
[[nodiscard]] Timeouts timeouts();

// The body's bytes whatever the HTTP status, as far as they arrived before
// an error ended the transfer; empty when nothing arrived. Sends the user
// agent "Tonvista:INET" and asks every cache on the way to revalidate.
[[nodiscard]] QByteArray getAnyStatus(const QString &address);

// The body's bytes when the final answer has status 200 and the transfer
// completed; nothing otherwise.
[[nodiscard]] std::optional<QByteArray> getStatus200(const QString &address);

// True for an absolute http or https address with a host.
[[nodiscard]] bool isWebAddress(const QString &address);

// True when the network library in use can fetch https addresses.
[[nodiscard]] bool speaksHttps();

} // namespace tonvista::net
