#include "tests/support/loopbackserver.h"

#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <list>
#include <map>
#include <mutex>
#include <thread>

namespace tonvista::testsupport {

using Clock = std::chrono::steady_clock;

Response::Response(QByteArray statusLine) : m_status(std::move(statusLine)) {}

Response &Response::header(const QByteArray &name, const QByteArray &value)
{
    m_headers.append({name, value});
    return *this;
}

Response &Response::metaInterval(int interval)
{
    // A negative interval is clamped so it behaves like zero.
    m_metaInterval = std::max(0, interval);
    return *this;
}

Response &Response::body(const QByteArray &bytes)
{
    // Steps are kept in call order and serveSteps plays them in that order; a and b carry the
    // numeric arguments of the other kinds.
    m_steps.append({Step::Kind::Body, bytes, 0, 0});
    return *this;
}

Response &Response::raw(const QByteArray &bytes)
{
    m_steps.append({Step::Kind::Raw, bytes, 0, 0});
    return *this;
}

Response &Response::meta(const QByteArray &text)
{
    m_steps.append({Step::Kind::Meta, text, 0, 0});
    return *this;
}

Response &Response::pause(int ms)
{
    m_steps.append({Step::Kind::Pause, {}, ms, 0});
    return *this;
}

Response &Response::split(int size, int gapMs)
{
    // Split keeps the piece size in a and the gap in b.
    m_steps.append({Step::Kind::Split, {}, size, gapMs});
    return *this;
}

Response &Response::rate(int bytesPerSecond)
{
    m_steps.append({Step::Kind::Rate, {}, bytesPerSecond, 0});
    return *this;
}

Response &Response::hold()
{
    m_steps.append({Step::Kind::Hold, {}, 0, 0});
    return *this;
}

Response Response::redirect(const QByteArray &location, int code)
{
    // Says that it closes (as it does after every answer): libcurl would
    // otherwise reuse the connection for the next hop, and on a loaded
    // machine gives up after a few reused connections found dead.
    return Response("HTTP/1.1 " + QByteArray::number(code) + " Found")
        .header("Location", location)
        .header("Content-Length", "0")
        .header("Connection", "close");
}

Response Response::notFound()
{
    return Response(QByteArrayLiteral("HTTP/1.1 404 Not Found"))
        .header("Content-Type", "text/html")
        .header("Content-Length", "9")
        .body("not found");
}

Response Response::pls(const QByteArray &streamUrl)
{
    // Content-Length is taken from the built text, so it follows the length of streamUrl.
    const QByteArray text = "[playlist]\r\nNumberOfEntries=1\r\nFile1=" + streamUrl
                            + "\r\nTitle1=Test\r\nLength1=-1\r\nVersion=2\r\n";
    return Response(QByteArrayLiteral("HTTP/1.1 200 OK"))
        .header("Content-Type", "audio/x-scpls")
        .header("Content-Length", QByteArray::number(text.size()))
        .body(text);
}

Response Response::m3u(const QByteArray &streamUrl)
{
    const QByteArray text = "#EXTM3U\n#EXTINF:-1,Test\n" + streamUrl + "\n";
    return Response(QByteArrayLiteral("HTTP/1.1 200 OK"))
        .header("Content-Type", "audio/x-mpegurl")
        .header("Content-Length", QByteArray::number(text.size()))
        .body(text);
}

QByteArray Response::head() const
{
    // With no status line and no headers the head is empty, so only the steps' bytes go out.
    if (m_status.isEmpty() && m_headers.isEmpty())
        return {};
    // Headers are written as name:value with no space after the colon.
    QByteArray out = m_status + "\r\n";
    for (const auto &[name, value] : m_headers)
        out += name + ':' + value + "\r\n";
    return out + "\r\n";
}

QByteArray Request::header(const QByteArray &name) const
{
    // Matching ignores case and the first header with the name wins; a missing header yields an
    // empty array.
    for (const auto &[n, v] : headers) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    }
    return {};
}

class LoopbackServer::Private
{
public:
    explicit Private(int lifetimeMs) : lifetime(lifetimeMs) {}

    void acceptLoop();
    void serve(int fd);
    bool serveSteps(int fd, const Response &response);
    // True after stop or once the lifetime has passed; every loop checks it, so threads leave
    // within one 50 ms poll or 20 ms sleep slice.
    bool stopping() const { return stopFlag.load() || Clock::now() > deadline; }
    bool sleepFor(int ms) const;
    bool writeAll(int fd, const QByteArray &bytes);

    std::chrono::milliseconds lifetime;
    Clock::time_point deadline;
    int listenFd = -1;
    std::uint16_t boundPort = 0;
    std::atomic<bool> stopFlag = false;
    std::thread acceptThread;

    // Guards routes, requests, the connection threads and openCount.
    mutable std::mutex mutex;
    // Notified after each recorded request and each closed connection.
    mutable std::condition_variable changed;
    // Each path maps to its queue of turns, one Response per request.
    std::map<QByteArray, QList<Response>> routes;
    QList<Request> requests;
    std::list<std::thread> connections;
    int openCount = 0;

    // Per connection writing state (only touched by its own thread).
    struct Writer
    {
        int splitSize = 0;
        int splitGap = 0;
        int rate = 0;
        Clock::time_point rateStart;
        qint64 rateSent = 0;
    };
    // Split and rate settings are per thread, and each connection has its own thread, so
    // connections never see each other's settings.
    static thread_local Writer t_writer;
};

thread_local LoopbackServer::Private::Writer LoopbackServer::Private::t_writer;

bool LoopbackServer::Private::sleepFor(int ms) const
{
    // Sleeps in slices of at most 20 ms so stop cuts a long pause short; false means stopping was
    // seen.
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
        if (stopping())
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(left, std::chrono::milliseconds(20)));
    }
    return !stopping();
}

bool LoopbackServer::Private::writeAll(int fd, const QByteArray &bytes)
{
    Writer &w = t_writer;
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        if (stopping())
            return false;
        qsizetype piece = bytes.size() - offset;
        if (w.splitSize > 0)
            piece = std::min<qsizetype>(piece, w.splitSize);
        if (w.rate > 0) {
            // With a rate, pieces are at most 1024 bytes and each waits until the bytes already
            // sent would have taken their time: at 2000 bytes per second with 3072 sent, the next
            // piece is due 1.536 s after the Rate step.
            piece = std::min<qsizetype>(piece, 1024);
            const auto due = w.rateStart + std::chrono::microseconds(w.rateSent * 1000000 / w.rate);
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now());
            if (wait.count() > 0 && !sleepFor(int(wait.count())))
                return false;
        }
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would end the test process.
        const ssize_t n = ::send(fd, bytes.constData() + offset, size_t(piece), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        offset += n;
        // rateSent counts even with no rate set; a Rate step resets it to zero.
        w.rateSent += n;
        // When splitting, the gap follows every piece, the last one included.
        if (w.splitSize > 0 && w.splitGap > 0 && !sleepFor(w.splitGap))
            return false;
    }
    return true;
}

bool LoopbackServer::Private::serveSteps(int fd, const Response &response)
{
    // Starting from fresh settings means the head always goes out unsplit and unthrottled, since
    // Split and Rate steps only act on later writes.
    t_writer = Writer{};
    if (!writeAll(fd, response.head()))
        return false;
    const int interval = response.interval();
    int sinceMeta = 0;
    QByteArray pendingMeta;
    bool hasPending = false;
    // Builds a metadata block: one length byte counting 16-byte units, the text, then zero
    // padding; with nothing pending it is a single zero byte. For a 20-byte text, units is 2 and
    // the block is 1 + 20 + 12 = 33 bytes.
    auto metaBlock = [&] {
        QByteArray block;
        if (!hasPending)
            return QByteArray(1, '\0');
        const qsizetype units = std::max<qsizetype>(1, (pendingMeta.size() + 15) / 16);
        block.append(char(units));
        block.append(pendingMeta);
        block.append(QByteArray(units * 16 - pendingMeta.size(), '\0'));
        hasPending = false;
        return block;
    };
    for (const Response::Step &step : response.steps()) {
        switch (step.kind) {
        case Response::Step::Kind::Body: {
            if (interval <= 0) {
                if (!writeAll(fd, step.bytes))
                    return false;
                break;
            }
            QByteArray out;
            qsizetype offset = 0;
            while (offset < step.bytes.size()) {
                // sinceMeta carries over between Body steps, so the interval counts all body bytes
                // of the response: with interval 8000, a 10000-byte body sends 8000 bytes, a
                // block, then 2000, and the next Body step gets its block after 6000 more.
                const qsizetype n = std::min<qsizetype>(step.bytes.size() - offset, interval - sinceMeta);
                out.append(step.bytes.constData() + offset, n);
                offset += n;
                sinceMeta += int(n);
                if (sinceMeta == interval) {
                    out.append(metaBlock());
                    sinceMeta = 0;
                }
                // Output is flushed every 16 KiB so large bodies stream through writeAll's split
                // and rate handling as they are built.
                if (out.size() >= 16384) {
                    if (!writeAll(fd, out))
                        return false;
                    out.clear();
                }
            }
            if (!writeAll(fd, out))
                return false;
            break;
        }
        case Response::Step::Kind::Raw:
            // Raw bytes do not count toward the metadata interval, so they can shift or break the
            // block positions.
            if (!writeAll(fd, step.bytes))
                return false;
            break;
        case Response::Step::Kind::Meta:
            // Only the latest Meta text is kept; it goes into the next block once, and later
            // blocks are single zero bytes until another Meta step.
            pendingMeta = step.bytes;
            hasPending = true;
            break;
        case Response::Step::Kind::Pause:
            if (!sleepFor(step.a))
                return false;
            break;
        case Response::Step::Kind::Split:
            t_writer.splitSize = step.a;
            t_writer.splitGap = step.b;
            break;
        case Response::Step::Kind::Rate:
            t_writer.rate = step.a;
            t_writer.rateStart = Clock::now();
            t_writer.rateSent = 0;
            break;
        case Response::Step::Kind::Hold:
            // Keeps the connection open, reading and discarding anything the client sends, until
            // stopping or the peer closes; returning false means no step after it runs.
            while (!stopping()) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 50) > 0) {
                    char buf[512];
                    if (::recv(fd, buf, sizeof buf, 0) <= 0)
                        return false;
                }
            }
            return false;
        }
    }
    return true;
}

void LoopbackServer::Private::serve(int fd)
{
    QByteArray head;
    // One five-second budget covers reading both the head and the body.
    const auto readUntil = Clock::now() + std::chrono::seconds(5);
    // The head is read until the blank line, 16384 bytes, the time budget or stop, whichever comes
    // first.
    while (!head.contains("\r\n\r\n") && head.size() < 16384 && Clock::now() < readUntil && !stopping()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        char buf[2048];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        head.append(buf, n);
    }
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end >= 0) {
        Request request;
        request.raw = head.left(end + 4);
        // Splitting on \n and trimming each line handles both CRLF and bare LF endings.
        const QList<QByteArray> lines = head.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        // Lines without a colon, or starting with one, are not recorded as headers.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        // A body by its Content-Length (a POST), read with what came along.
        const qsizetype wanted = std::min<qsizetype>(request.header("Content-Length").toLongLong(), 1 << 20);
        // Bytes that arrived with the head after the blank line start the body.
        request.body = head.mid(end + 4);
        while (request.body.size() < wanted && Clock::now() < readUntil && !stopping()) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char buf[4096];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            request.body.append(buf, n);
        }
        // Anything read past Content-Length is dropped, so one connection serves one request.
        request.body.truncate(std::max<qsizetype>(wanted, 0));
        Response response = Response::notFound();
        {
            std::lock_guard lock(mutex);
            requests.append(request);
            // When the exact target has no route, the part before '?' is tried, so a route on a
            // path also answers requests with a query.
            auto it = routes.find(request.target);
            if (it == routes.end())
                it = routes.find(request.target.left(request.target.indexOf('?')));
            if (it != routes.end()) {
                // The last turn of a queue is never removed: with turns A then B, the first
                // request gets A and every later one gets B.
                response = it->second.first();
                if (it->second.size() > 1)
                    it->second.removeFirst();
            }
        }
        // Wakes waitForRequests now that the request is recorded, before the response is played.
        changed.notify_all();
        // The connection is closed afterwards whatever the outcome, so clients must open a new
        // connection per request.
        serveSteps(fd, response);
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    {
        std::lock_guard lock(mutex);
        --openCount;
    }
    changed.notify_all();
}

void LoopbackServer::Private::acceptLoop()
{
    while (!stopping()) {
        pollfd p{listenFd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept(listenFd, nullptr, nullptr);
        if (fd < 0)
            continue;
        // TCP_NODELAY makes small split pieces leave as separate segments instead of being
        // coalesced.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard lock(mutex);
        // More than 16 open connections are refused by closing the new socket at once.
        if (openCount >= 16) {
            ::close(fd);
            continue;
        }
        ++openCount;
        // The thread is kept in the list for stop to join; finished threads stay there until then.
        connections.emplace_back([this, fd] { serve(fd); });
    }
}

LoopbackServer::LoopbackServer(int lifetimeMs) : d(std::make_unique<Private>(lifetimeMs)) {}

LoopbackServer::~LoopbackServer()
{
    stop();
}

void LoopbackServer::route(const QByteArray &path, const Response &response)
{
    route(path, QList<Response>{response});
}

void LoopbackServer::route(const QByteArray &path, const QList<Response> &turns)
{
    // An empty turn list leaves any existing route as it is; otherwise the path's queue is
    // replaced.
    if (turns.isEmpty())
        return;
    std::lock_guard lock(d->mutex);
    d->routes.insert_or_assign(path, turns);
}

bool LoopbackServer::start(std::uint16_t port)
{
    // Fails while already listening; stop resets listenFd so the server can be started again.
    if (d->listenFd >= 0)
        return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Port 0 lets the system choose; getsockname then reads the port actually bound.
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        ::close(fd);
        return false;
    }
    d->listenFd = fd;
    d->boundPort = ntohs(addr.sin_port);
    // The lifetime counts from this start, not from construction.
    d->deadline = Clock::now() + d->lifetime;
    d->stopFlag = false;
    d->acceptThread = std::thread([this] { d->acceptLoop(); });
    return true;
}

void LoopbackServer::stop()
{
    // The accept thread is joined before the connection list is taken, so no thread can be added
    // after the swap.
    d->stopFlag = true;
    if (d->acceptThread.joinable())
        d->acceptThread.join();
    std::list<std::thread> threads;
    {
        std::lock_guard lock(d->mutex);
        threads.swap(d->connections);
    }
    for (std::thread &t : threads)
        t.join();
    if (d->listenFd >= 0) {
        ::close(d->listenFd);
        d->listenFd = -1;
    }
}

std::uint16_t LoopbackServer::port() const
{
    return d->boundPort;
}

QByteArray LoopbackServer::url(const QByteArray &path) const
{
    return "http://127.0.0.1:" + QByteArray::number(d->boundPort) + path;
}

QList<Request> LoopbackServer::requests() const
{
    std::lock_guard lock(d->mutex);
    return d->requests;
}

bool LoopbackServer::waitForRequests(int count, int timeoutMs) const
{
    std::unique_lock lock(d->mutex);
    // Counts every request recorded since construction, not only new ones; false means the timeout
    // passed first.
    return d->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return d->requests.size() >= count; });
}

int LoopbackServer::openConnections() const
{
    std::lock_guard lock(d->mutex);
    return d->openCount;
}

QByteArray fixturePath(const char *name)
{
    // The environment variable overrides the directory fixed at build time.
    QByteArray root = qgetenv("TONVISTA_SOURCE_DIR");
    if (root.isEmpty())
        root = TONVISTA_FIXTURE_SOURCE_DIR;
    return root + "/tests/support/fixtures/" + name;
}

QByteArray fixture(const char *name)
{
    QFile file(QString::fromLocal8Bit(fixturePath(name)));
    // A missing or unreadable fixture gives an empty array.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace tonvista::testsupport
