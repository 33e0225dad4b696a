/*
 * Builds the fake site on a LoopbackServer. Every page goes through page(), which adds a
 * Content-Type and an exact Content-Length. serve() passes each path and answer to the server's
 * routes, and requestsTo() filters the server's request log by path. The constructor sets the
 * default answers before start().
 */
#include "tests/support/website.h"

#include "platform/shell/settingsstore.h"

using namespace Qt::StringLiterals;

namespace tonvista::testsupport {

namespace {

Response page(const QByteArray &status, const QByteArray &type, const QByteArray &body)
{
    // The server adds no Content-Length itself, so it is set from the body's size here.
    return Response(status)
        .header("Content-Type", type)
        .header("Content-Length", QByteArray::number(body.size()))
        .body(body);
}

} // namespace

Website::Website()
{
    // A site that has not published its files yet.
    serveErrorPage(ListUpdatePath);
    serveErrorPage(VersionPath);
    // The mail service succeeds until a test sets another answer.
    setMailAnswer("HTTP/1.0 200 OK", "OK");
}

bool Website::start()
{
    return m_server.start();
}

QString Website::base() const
{
    return QString::fromLatin1(m_server.url(""));
}

void Website::useForProgram() const
{
    shell::SaveSetting(u"Web"_s, u"SiteHost"_s, base());
    shell::SaveSetting(u"Web"_s, u"ServiceHost"_s, base());
}

void Website::setListUpdate(const QByteArray &bytes)
{
    serve(ListUpdatePath, file(bytes));
}

void Website::setVersion(const QByteArray &bytes)
{
    serve(VersionPath, page("HTTP/1.0 200 OK", "text/plain", bytes));
}

void Website::setMailAnswer(const QByteArray &statusLine, const QByteArray &body)
{
    serve(MailPath, page(statusLine, "text/plain", body));
}

void Website::serveErrorPage(const QByteArray &path)
{
    serve(path, page("HTTP/1.0 404 Not Found", "text/html", errorPage()));
}

void Website::serve(const QByteArray &path, const Response &response)
{
    m_server.route(path, response);
}

void Website::serve(const QByteArray &path, const QList<Response> &turns)
{
    m_server.route(path, turns);
}

Response Website::file(const QByteArray &bytes)
{
    return page("HTTP/1.0 200 OK", "text/plain; charset=iso-8859-1", bytes);
}

QList<Request> Website::requestsTo(const QByteArray &path) const
{
    QList<Request> matching;
    for (const Request &request : m_server.requests()) {
        // An exact path or the path with a query matches: "/version.txt?a=1" does,
        // "/version.txt.bak" does not.
        if (request.target == path || request.target.startsWith(QByteArray(path + '?')))
            matching.append(request);
    }
    return matching;
}

QByteArray Website::updateFile(const QString &revision, const QString &date, const QList<QStringList> &stations)
{
    // For example, revision "7", date "01.02.2025" and one station {"a","b"} give
    // "7²01.02.2025\na²b\nend\n", where "²" becomes one byte.
    QString text = revision + u'\u00B2' + date + u'\n';
    for (const QStringList &fields : stations)
        text += fields.join(u'\u00B2') + u'\n';
    text += u"end\n"_s;
    return latin1(text);
}

QByteArray Website::latin1(const QString &text)
{
    // Characters outside Latin-1 are not kept.
    return text.toLatin1();
}

QByteArray Website::errorPage()
{
    return QByteArrayLiteral("<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>\n"
                             "<body><h1>Not Found</h1><p>The requested URL was not found on this server.</p>"
                             "</body></html>\n");
}

} // namespace tonvista::testsupport
