#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <optional>

// Blocking ways to fetch an address over HTTP or HTTPS and to post a form
// to one. Every way accepts only http and https addresses, also after
// redirects, and blocks the calling thread until the transfer ends, fails,
// times out or is cancelled. Nothing a server sends can keep a call waiting
// longer than the total time-out or make it hold more than its body cap.
namespace tonvista::net {

struct Timeouts
{
    // Giving up on a server that does not accept the connection.
    std::chrono::milliseconds connect{std::chrono::seconds(15)};
    // Giving up on a transfer whose answer has begun and then not moved a
    // single byte for this long: a server that holds the connection is
    // told from a slow one well before the whole transfer's time is up.
    // Before the answer's first byte only the whole transfer's time counts,
    // however long the server thinks.
    std::chrono::milliseconds stall{std::chrono::seconds(10)};
    // The whole transfer, from the request to the body's last byte, however
    // slowly the bytes trickle in.
    std::chrono::milliseconds total{std::chrono::seconds(30)};
};

// Process-wide; the defaults suit the player, tests shorten them.
void setTimeouts(const Timeouts &timeouts);
[[nodiscard]] Timeouts timeouts();

// The largest bodies the program takes in: a text (the catalogue update of
// 30,000 lines fits) and a station picture.
inline constexpr qsizetype TextBodyCap = 16 * 1024 * 1024;
inline constexpr qsizetype PictureBodyCap = 4 * 1024 * 1024;

// What one transfer may take. A body longer than maxBody fails the
// transfer; so does setting *cancel (from any thread) while it runs, which
// ends it within about a second.
struct Limits
{
    qsizetype maxBody = TextBodyCap;
    const std::atomic<bool> *cancel = nullptr;
};

struct Fetched
{
    // As far as they arrived before an error, a time-out or a stall ended
    // the transfer; empty when nothing arrived, the body went over the cap
    // or the transfer was cancelled.
    QByteArray body;
    // The transfer ended as it should: no error, time-out, stall, cancel or
    // cap, and no byte short of an announced length. A body without a
    // length ends whole when the server closes the connection.
    bool whole = false;
};

// The body's bytes whatever the HTTP status. Sends the user agent
// "Tonvista:INET" and asks every cache on the way to revalidate.
[[nodiscard]] Fetched getAnyStatus(const QString &address, const Limits &limits = {});

// The body's bytes when the final answer has status 200 and the transfer
// completed within its limits; nothing otherwise.
[[nodiscard]] std::optional<QByteArray> getStatus200(const QString &address,
                                                     const Limits &limits = {});

struct Answer
{
    long status = 0;
    QByteArray body;
};

// POSTs form, an application/x-www-form-urlencoded body sent byte for byte
// as given (the caller encodes its values), the same way getStatus200 asks:
// no user agent or cache headers of our own. Redirects are followed. The
// final answer's status and body when the answer arrived whole within the
// limits (any status); nothing when there was no complete answer.
[[nodiscard]] std::optional<Answer> postForm(const QString &address, const QByteArray &form,
                                             const Limits &limits = {});

// True for an absolute http or https address with a host.
[[nodiscard]] bool isWebAddress(const QString &address);

// True when the network library in use can fetch https addresses.
[[nodiscard]] bool speaksHttps();

} // namespace tonvista::net
