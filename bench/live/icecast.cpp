/*
 * Talks HTTP/1.0 to the bench's Icecast server over a plain socket. setTitle sends an admin
 * request with basic authentication to change the song title, and probeServer connects as a
 * listener and times its answer. Both share sendRequest, which connects and writes with a 5 s
 * limit on each step.
 */
#include "bench/live/icecast.h"

#include <QElapsedTimer>
#include <QTcpSocket>

namespace tonvista::bench {
namespace {

constexpr int TimeoutMs = 5000;

bool sendRequest(QTcpSocket &socket, const IcecastMount &mount, const QByteArray &request)
{
    socket.connectToHost(mount.stream.host(), quint16(mount.stream.port(80)));
    if (!socket.waitForConnected(TimeoutMs))
        return false;
    socket.write(request);
    return socket.waitForBytesWritten(TimeoutMs);
}

} // namespace

bool setTitle(const IcecastMount &mount, const QString &title)
{
    // The mount path and the title are percent-encoded, so blanks or ampersands in them stay
    // inside their query parameters.
    const QByteArray query = "/admin/metadata?mount=" + QUrl::toPercentEncoding(mount.stream.path())
                             + "&mode=updinfo&song=" + QUrl::toPercentEncoding(title);
    const QByteArray credentials = (mount.admin + u':' + mount.password).toUtf8().toBase64();
    QTcpSocket socket;
    if (!sendRequest(socket, mount,
                     "GET " + query + " HTTP/1.0\r\nAuthorization: Basic " + credentials + "\r\n\r\n"))
        return false;
    QByteArray answer;
    // Twelve bytes are just enough for the start of a status line such as "HTTP/1.0 200".
    while (answer.size() < 12 && socket.waitForReadyRead(TimeoutMs))
        answer += socket.readAll();
    return answer.startsWith("HTTP/1.0 200") || answer.startsWith("HTTP/1.1 200");
}

std::optional<ServerTimes> probeServer(const IcecastMount &mount, qsizetype burstBytes)
{
    QElapsedTimer clock;
    clock.start();
    QTcpSocket socket;
    if (!sendRequest(socket, mount, "GET " + mount.stream.path().toUtf8() + " HTTP/1.0\r\n\r\n"))
        return std::nullopt;
    ServerTimes times;
    QByteArray answer;
    qsizetype headEnd = -1;
    // Reads until the header's blank line has arrived and at least burstBytes of body follow it;
    // with burstBytes 0 the header alone ends the loop.
    while (headEnd < 0 || answer.size() - headEnd < burstBytes) {
        if (!socket.waitForReadyRead(TimeoutMs))
            return std::nullopt;
        // The first wait that yields data marks the first byte.
        if (answer.isEmpty())
            times.firstByteMs = double(clock.nsecsElapsed()) / 1e6;
        answer += socket.readAll();
        if (headEnd < 0 && answer.contains("\r\n\r\n"))
            headEnd = answer.indexOf("\r\n\r\n") + 4;
    }
    times.burstMs = double(clock.nsecsElapsed()) / 1e6;
    return times;
}

} // namespace tonvista::bench
