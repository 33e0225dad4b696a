// The fault report: refused for own stations and without a stored e-mail
// address, else the site's fault-report page with the encoded report is
// handed to the desktop's browser.

#include "servicesfixture.h"

#include "platform/shell/settingsstore.h"
#include "engine/database.h"
#include "services/faultreport.h"

#include <QDesktopServices>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace tonvista;
using namespace servicesfixture;

// Stands in for the desktop's browser.
class Browser final : public QObject
{
    Q_OBJECT
public:
    // Each URL handed to the handler, in the order received, kept fully encoded so that the
    // comparisons see every percent escape exactly as it was passed.
    QStringList opened;
public Q_SLOTS:
    // QDesktopServices reaches this slot by its name, as given to setUrlHandler in init(), so the
    // slot must stay a slot with this signature.
    void open(const QUrl &url) { opened << url.toString(QUrl::FullyEncoded); }
};

// All tests share one catalogue file in a temporary directory; each test that needs an address
// rewrites it first with storeAddress.
class tst_FaultReport final : public QObject
{
    Q_OBJECT

private:
    // The directory and the catalogue inside it last as long as the test object.
    QTemporaryDir m_dir;
    QString m_path;
    Browser m_browser;

    // Station 12 has a name with double quotes, a non-ASCII letter and the separator sign, and a
    // URL whose query holds ? & and =. These exercise both the cleaning in FaultReportText and the
    // percent-encoding. A false standard marks an own station, which the refusals rows expect to
    // be refused.
    StationRecord station(bool standard) const
    {
        StationRecord s;
        s.nr = 12;
        s.SenderName = u"Radio \"S\u00fcd\" \u00a71"_s;
        s.SenderUrl = u"http://stream.example/live?x=1&y=2"_s;
        s.standard = standard;
        return s;
    }

    // Opens the file exclusively and writably, sets extra2 on every row of einstellungen, then
    // closes it so the code under test can open the file itself. Because QVERIFY returns from this
    // helper only, the caller goes on after a failure here.
    void storeAddress(const QVariant &address)
    {
        db::Database database;
        QVERIFY(database.open(m_path, db::Sharing::Exclusive, db::Access::Writable));
        QVERIFY(database.execute(u"UPDATE einstellungen SET extra2 = ?"_s, {address}));
        QVERIFY(database.close());
    }

private Q_SLOTS:
    void initTestCase()
    {
        MessageLog::answerUnexpected();
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(u"list.tvl"_s);
        // Station 12 is the only station in the catalogue.
        fixture::makeCatalogue(m_path, {fixture::station(12, u"Radio"_s)});
        // The code under test looks up the stored address through this path; refusals points it at
        // a file that doesn't exist and then points it back here.
        setDatabasePath(m_path);
        // The report page lies on the site's host, not on the service host.
        shell::SaveSetting(u"Web"_s, u"SiteHost"_s, u"https://site.example"_s);
        // A different service host makes the expected URL prove that the report page is built from
        // SiteHost.
        shell::SaveSetting(u"Web"_s, u"ServiceHost"_s, u"https://service.example"_s);
    }

    void init()
    {
        // init runs before every test: the list is emptied and the handler is installed again,
        // because browserFails unsets it.
        m_browser.opened.clear();
        QDesktopServices::setUrlHandler(u"https"_s, &m_browser, "open");
    }

    void reportText()
    {
        // The expected text is address, cleaned name with " (Nr 12)", and URL, joined by the
        // separator sign. The name loses its double quotes and its own separator sign, so "Radio
        // \"Süd\" §1" becomes "Radio Süd 1", while the URL passes through unchanged.
        QCOMPARE(FaultReportText(u"a@b.de"_s, station(true)),
                 u"a@b.de\u00a7Radio S\u00fcd 1 (Nr 12)\u00a7http://stream.example/live?x=1&y=2"_s);
    }

    void opensTheReportPage()
    {
        storeAddress(u"max_muster-1@example.de"_s);
        // FaultReportAddress escapes every character other than letters and digits. For example
        // '_' becomes %5F, '-' %2D, '.' %2E, and 'ü' its two UTF-8 bytes %C3%BC.
        QCOMPARE(FaultReportAddress(u"max_muster-1@example.de"_s, station(true)),
                 u"https://site.example/sender/fehler.html?max%5Fmuster%2D1%40example%2Ede"
                 u"%C2%A7Radio%20S%C3%BCd%201%20%28Nr%2012%29%C2%A7"
                 u"http%3A%2F%2Fstream%2Eexample%2Flive%3Fx%3D1%26y%3D2"_s);
        MessageLog log;
        ReportFaultyStation(station(true), nullptr);
        // On success no message is shown at all.
        QCOMPARE(log.texts(), QStringList());
        // The desktop gets the unreserved characters (- . _ ~) unescaped,
        // the same address for every server.
        QCOMPARE(m_browser.opened,
                 QStringList{u"https://site.example/sender/fehler.html?max_muster-1%40example.de"
                             u"%C2%A7Radio%20S%C3%BCd%201%20%28Nr%2012%29%C2%A7"
                             u"http%3A%2F%2Fstream.example%2Flive%3Fx%3D1%26y%3D2"_s});
    }

    void refusals_data()
    {
        // standard false means an own station; database false points the database path at a file
        // that is never created; text, title and icon describe the single message expected.
        QTest::addColumn<bool>("standard");
        QTest::addColumn<QVariant>("address");
        QTest::addColumn<bool>("database");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<shell::MessageIcon>("icon");
        const QString own = u"Da es sich um einen 'Eigenen Sender' handelt, kann f\u00fcr diesen Radiosender keine "
                            u"Fehlermeldung gesendet werden"_s;
        const QString noAddress = u"Deine E-Mail-Adresse konnte nicht ausgelesen werden!"_s;
        QTest::newRow("own station") << false << QVariant(u"a@b.de"_s) << true << own << u"Abbruch"_s
                                     << shell::MessageIcon::Information;
        // An own station never reaches the database.
        QTest::newRow("own station, no database") << false << QVariant(u"a@b.de"_s) << false << own << u"Abbruch"_s
                                                  << shell::MessageIcon::Information;
        // A Null QVariant and an empty string are both expected to count as no address.
        QTest::newRow("address Null") << true << QVariant() << true << noAddress << u"Fehler!"_s
                                      << shell::MessageIcon::Warning;
        QTest::newRow("address empty") << true << QVariant(u""_s) << true << noAddress << u"Fehler!"_s
                                       << shell::MessageIcon::Warning;
        QTest::newRow("database missing") << true << QVariant(u"a@b.de"_s) << false << noAddress << u"Fehler!"_s
                                          << shell::MessageIcon::Warning;
    }
    void refusals()
    {
        QFETCH(bool, standard);
        QFETCH(QVariant, address);
        QFETCH(bool, database);
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(shell::MessageIcon, icon);
        storeAddress(address);
        // The address is written even when it isn't used, so that every row starts from the same
        // database contents.
        if (!database)
            setDatabasePath(m_dir.filePath(u"missing.tvl"_s));
        MessageLog log;
        ReportFaultyStation(station(standard), nullptr);
        // The path is restored before any QCOMPARE, because a failing check returns at once and
        // would leave later tests reading the missing file.
        setDatabasePath(m_path);
        QCOMPARE(log.texts(), QStringList{text});
        // shown().first() is read only after texts() was compared to exactly one entry, so the
        // list is known not to be empty.
        QCOMPARE(log.shown().first().title, title);
        QCOMPARE(log.shown().first().icon, icon);
        // A refusal never opens the browser.
        QCOMPARE(m_browser.opened, QStringList());
    }

    void browserFails()
    {
        storeAddress(u"a@b.de"_s);
        // Without the https handler the open must go through the desktop itself, and the test
        // expects that open to be reported as failing.
        QDesktopServices::unsetUrlHandler(u"https"_s);
        MessageLog log;
        ReportFaultyStation(station(true), nullptr);
        QCOMPARE(log.texts(), QStringList{u"Internetverbindung fehlgeschlagen!"_s});
        QCOMPARE(log.shown().first().title, u"Fehler!"_s);
        QCOMPARE(log.shown().first().icon, shell::MessageIcon::Warning);
    }
};

QTEST_MAIN(tst_FaultReport)
#include "tst_faultreport.moc"
