#pragma once

// A scripted HTTP / ICY server on 127.0.0.1 for tests and benchmarks.
//
// Each path gets a Response: a status line ("ICY 200 OK", "HTTP/1.0 200 OK",
// anything), header lines, then a script of steps (body bytes, metadata,
// pauses, a hold, a rate) that runs for each connection on that path. When
// the script ends the connection is closed, so a script that stops early is
// a server that "closes early". Bytes go out exactly as given: nothing is
// added to the head (no Content-Length, no Date) but the final empty line.
//
// With metaInterval(n) the body is ICY-interleaved: after every n body bytes
// the server inserts a metadata block (length byte × 16, text zero-padded);
// meta(text) queues the text for the next block, the blocks after it are
// zero-length until the next meta(). Add the "icy-metaint" header yourself.
//
// Threads: one accept thread plus one thread per connection (at most 16 at a
// time). The server answers only on 127.0.0.1, and stops by itself after its
// lifetime (default 120 s); destruction stops it and joins every thread.
//
//   LoopbackServer server;
//   server.route("/radio", Response(QByteArrayLiteral("ICY 200 OK"))
//       .header("icy-name", "Radio X").header("icy-metaint", "8192")
//       .metaInterval(8192).meta("StreamTitle='A - B';").body(mp3).hold());
//   QVERIFY(server.start());
//   engine.createStream(server.url("/radio"));

#include <QByteArray>
#include <QList>
#include <QPair>

#include <cstdint>
#include <memory>

namespace tonvista::testsupport {

class Response
{
public:
    // An empty status line without headers sends no head at all: a server
    // that accepts and says nothing, or whose head raw() writes.
    explicit Response(QByteArray statusLine = QByteArrayLiteral("HTTP/1.0 200 OK"));

    // Sends "name:value" exactly (no blank added after the colon).
    Response &header(const QByteArray &name, const QByteArray &value);
    // Sends ICY metadata blocks every interval body bytes (0 = none).
    Response &metaInterval(int interval);
    // Body bytes, interleaved with metadata when an interval is set.
    Response &body(const QByteArray &bytes);
    // Bytes written exactly as given, outside the body count (e.g. a
    // hand-made metadata block).
    Response &raw(const QByteArray &bytes);
    // Text for the next metadata block; an empty text sends a block of
    // length byte 1 holding only zero bytes.
    Response &meta(const QByteArray &text);
    // Waits before the next step.
    Response &pause(int ms);
    // Writes the following bytes in pieces of at most size bytes, each
    // followed by gapMs, so the client reads them apart (0 = no split).
    Response &split(int size, int gapMs);
    // Paces the following body at bytesPerSecond (0 = as fast as possible).
    Response &rate(int bytesPerSecond);
    // Keeps the connection open, sending nothing, until the client closes
    // or the server stops.
    Response &hold();

    // A redirect with a Location header.
    static Response redirect(const QByteArray &location, int code = 302);
    static Response notFound();
    // A playlist answer: .pls (audio/x-scpls) or .m3u (audio/x-mpegurl).
    static Response pls(const QByteArray &streamUrl);
    static Response m3u(const QByteArray &streamUrl);

    struct Step
    {
        enum class Kind { Body, Raw, Meta, Pause, Split, Rate, Hold };
        Kind kind;
        QByteArray bytes;
        int a = 0;
        int b = 0;
    };
    QByteArray head() const; // status line, headers, empty line
    const QList<Step> &steps() const { return m_steps; }
    int interval() const { return m_metaInterval; }

private:
    QByteArray m_status;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    QList<Step> m_steps;
    int m_metaInterval = 0;
};

// One request as it arrived.
struct Request
{
    QByteArray method;
    QByteArray target; // path and query as sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray raw;    // the whole request head
    QByteArray body;   // the body by its Content-Length (at most 1 MB)

    // The first header of that name (case-insensitive); null if absent.
    QByteArray header(const QByteArray &name) const;
};

class LoopbackServer final
{
public:
    explicit LoopbackServer(int lifetimeMs = 120000);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    // Routes may be added before and after start(). An unknown path gets 404.
    void route(const QByteArray &path, const Response &response);
    // The requests to path get these answers in turn; the last one answers
    // every request after it.
    void route(const QByteArray &path, const QList<Response> &turns);

    // Listens on 127.0.0.1 on a free port (or the given one).
    [[nodiscard]] bool start(std::uint16_t port = 0);
    void stop();

    [[nodiscard]] std::uint16_t port() const;
    // "http://127.0.0.1:<port><path>"
    [[nodiscard]] QByteArray url(const QByteArray &path) const;

    [[nodiscard]] QList<Request> requests() const;
    // Waits until at least count requests have arrived (false on time-out).
    bool waitForRequests(int count, int timeoutMs = 5000) const;
    // Connections currently open.
    [[nodiscard]] int openConnections() const;

private:
    class Private;
    std::unique_ptr<Private> d;
};

// Path of a committed fixture: <source>/tests/support/fixtures/<name>.
[[nodiscard]] QByteArray fixturePath(const char *name);
// Its bytes (empty when missing).
[[nodiscard]] QByteArray fixture(const char *name);

} // namespace tonvista::testsupport
