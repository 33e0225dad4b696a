#pragma once

// The product web site on loopback, for tests and benchmarks: the catalogue
// update file "/listupdate.txt", the version file "/version.txt", the
// mailing service "/sendeMerkzettel.php" and the site's pages, each
// replaceable by an error page. useForProgram() points the user settings
// "Web/SiteHost" and "Web/ServiceHost" at it.
//
//   Website site;
//   QVERIFY(site.start());
//   site.useForProgram();
//   site.setListUpdate(Website::updateFile(u"7"_s, u"01.02.2025"_s, {...}));

#include "tests/support/loopbackserver.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace tonvista::testsupport {

class Website final
{
public:
    Website();

    [[nodiscard]] bool start();
    // "http://127.0.0.1:<port>"
    [[nodiscard]] QString base() const;
    // Writes both host settings as base(); the program's paths are built
    // from them at its start (buildProgramPaths()).
    void useForProgram() const;

    // 200 with these bytes.
    void setListUpdate(const QByteArray &bytes);
    void setVersion(const QByteArray &bytes);
    // The service's answer: "HTTP/1.0 200 OK" and "OK" unless set.
    void setMailAnswer(const QByteArray &statusLine, const QByteArray &body);
    // Any path: the site's 404 page (over 100 characters) or another answer.
    void serveErrorPage(const QByteArray &path);
    void serve(const QByteArray &path, const Response &response);
    // The answers in turn, the last one for every request after it.
    void serve(const QByteArray &path, const QList<Response> &turns);

    [[nodiscard]] QList<Request> requestsTo(const QByteArray &path) const;
    [[nodiscard]] LoopbackServer &server() { return m_server; }

    // An update file in the site's form: the header "revision²date", then
    // one line per station, its fields joined by "²", every line ending in
    // LF; the last line carries no station, so a line "end" closes the file.
    [[nodiscard]] static QByteArray updateFile(const QString &revision, const QString &date,
                                               const QList<QStringList> &stations);
    // 200 with the bytes and their Content-Length, as the site sends a file.
    [[nodiscard]] static Response file(const QByteArray &bytes);
    // Latin-1 bytes of a text written in the test ("²" is byte B2).
    [[nodiscard]] static QByteArray latin1(const QString &text);
    [[nodiscard]] static QByteArray errorPage();

    static constexpr const char *ListUpdatePath = "/listupdate.txt";
    static constexpr const char *VersionPath = "/version.txt";
    static constexpr const char *MailPath = "/sendeMerkzettel.php";

private:
    // Serves a whole test program, which on a loaded machine takes longer
    // than a single server's usual lifetime.
    LoopbackServer m_server{30 * 60 * 1000};
};

} // namespace tonvista::testsupport

// Answers in test data tables.
Q_DECLARE_METATYPE(tonvista::testsupport::Response)
