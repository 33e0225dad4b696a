// The program version check: its third tick of tmrUpdate fetches the
// version file once from the loopback site; which texts announce a new
// version.

#include "platform/net/httpget.h"
#include "player/paths.h"
#include "services/programversion.h"
#include "services/versioncheck.h"
#include "tests/support/website.h"

#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tonvista;
using tonvista::testsupport::Response;
using tonvista::testsupport::Website;

class tst_VersionCheck final : public QObject
{
    Q_OBJECT

private:
    // One loopback site serves every test, and its request log keeps growing across them, so
    // counts are compared with a value taken before each check.
    Website m_site;

    // Counts only the requests that reached the version file's path.
    qsizetype versionRequests() const { return m_site.requestsTo(Website::VersionPath).size(); }

private Q_SLOTS:
    void initTestCase()
    {
        // The proxy variables are cleared before any request, so every check runs with none set.
        for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
        QVERIFY(m_site.start());
        m_site.useForProgram();
        // The program's paths are built after useForProgram, so the version address points at the
        // loopback site, as the next line confirms.
        buildProgramPaths();
        QCOMPARE(paths().VersionUrl, m_site.base() + u"/version.txt"_s);
        net::setTimeouts({2s, 2s});
        // 3.4.0 is the local version that every answer below is compared with.
        QCOMPARE(programVersionText(), u"3.4.0"_s);
    }

    // Ticks 1 and 2 do nothing; tick 3 stops the timer and checks once.
    void thirdTickChecksOnce()
    {
        // 3.4.1 differs from the local 3.4.0, so the check on the third tick announces it.
        m_site.setVersion("3.4.1");
        QTimer tmrUpdate;
        // A one-minute interval keeps the timer's own ticks out of the test: only the direct tick
        // calls count.
        tmrUpdate.start(60000);
        int notices = 0;
        VersionCheck check(&tmrUpdate, [&] { ++notices; });
        const qsizetype before = versionRequests();

        check.tick();
        check.tick();
        // The first two ticks only raise the count, with no request and the timer left running.
        QCOMPARE(check.UpdateTickCount(), 2);
        QCOMPARE(versionRequests(), before);
        QVERIFY(tmrUpdate.isActive());

        check.tick();
        QCOMPARE(versionRequests(), before + 1);
        QCOMPARE(notices, 1);
        QVERIFY(!tmrUpdate.isActive());
        // The third tick resets the count to 0 as it stops the timer.
        QCOMPARE(check.UpdateTickCount(), 0);
    }

    // The timer's own ticks drive the check.
    void timerDrivesTheTicks()
    {
        m_site.setVersion("3.4.1");
        QTimer tmrUpdate;
        int notices = 0;
        VersionCheck check(&tmrUpdate, [&] { ++notices; });
        // A 1 ms interval lets the timer reach its third tick at once. QTRY_COMPARE keeps the
        // event loop running until the notice arrives.
        tmrUpdate.start(1);
        QTRY_COMPARE(notices, 1);
        QVERIFY(!tmrUpdate.isActive());
    }

    // The rows show that a body announces a new version when it starts, after blanks, with a
    // number other than 3.4.0 in its first five characters. "3.4.01" stays silent, since its first
    // five are "3.4.0", while the shorter "3.4" announces. Empty or blank bodies, error pages and
    // text before the number announce nothing.
    void announcements_data()
    {
        QTest::addColumn<Response>("answer");
        QTest::addColumn<bool>("notice");
        const auto text = [](const QByteArray &body) { return Response().body(body); };
        QTest::newRow("the same version") << text("3.4.0") << false;
        QTest::newRow("the same, a line break") << text("3.4.0\r\n") << false;
        QTest::newRow("the same, further text") << text("3.4.0\nmehr Text") << false;
        QTest::newRow("the same, longer number") << text("3.4.01") << false;
        QTest::newRow("newer, spaces around it") << text("  3.4.1  ") << true;
        QTest::newRow("newer, line break") << text("3.5.0\n") << true;
        QTest::newRow("shorter than five characters") << text("3.4") << true;
        QTest::newRow("shorter, with a line break") << text("3.4\n") << true;
        QTest::newRow("empty") << text("") << false;
        QTest::newRow("blanks only") << text("   ") << false;
        QTest::newRow("the site's error page") << Response("HTTP/1.0 404 Not Found").body(Website::errorPage())
                                               << false;
        QTest::newRow("plain-text error page") << Response("HTTP/1.0 404 Not Found").body("404 page not found")
                                               << false;
        QTest::newRow("words before the number") << text("Version 3.4.1") << false;
        QTest::newRow("no answer") << Response(QByteArray()) << false;
        // A newer number that arrived cut off is no answer.
        QTest::newRow("newer, short of its length") << Response().header("Content-Length", "50").body("3.4.1\n")
                                                    << false;
    }
    void announcements()
    {
        QFETCH(Response, answer);
        QFETCH(bool, notice);
        // Each row replaces what the site answers at the version path before its check runs.
        m_site.serve(Website::VersionPath, answer);
        QTimer tmrUpdate;
        int notices = 0;
        VersionCheck check(&tmrUpdate, [&] { ++notices; });
        // Three direct ticks reach the one that fetches. The timer is never started, so only these
        // ticks run.
        for (int tick = 0; tick < 3; ++tick)
            check.tick();
        QCOMPARE(notices, notice ? 1 : 0);
    }

    // A local version of more than five characters never equals the
    // file's first five, so every run announces one.
    void longLocalVersion()
    {
        QVERIFY(versionFileAnnouncesUpdate(u"3.10.0"_s, u"3.10.0"_s));
        // A five-character version equal to the file's text announces nothing.
        QVERIFY(!versionFileAnnouncesUpdate(u"3.4.0"_s, u"3.4.0"_s));
    }
};

QTEST_MAIN(tst_VersionCheck)
#include "tst_versioncheck.moc"
