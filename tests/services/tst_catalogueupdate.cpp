// The catalogue update against the loopback web site: the update file's
// form and its edge cases, every row of the failure table, the two
// triggers, and the window messages let through while the lines are stored.

#include "servicesfixture.h"

#include "platform/db/testing/faultlayer.h"
#include "platform/net/httpget.h"
#include "engine/database.h"
#include "player/paths.h"
#include "player/stationlist.h"
#include "services/catalogueupdate.h"
#include "services/catalogueupdatejob.h"
#include "tests/support/website.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <csignal>
#include <sys/types.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tonvista;
using namespace servicesfixture;
using tonvista::testsupport::Response;
using tonvista::testsupport::Website;

namespace {

const QString Sep = u"\u00b2"_s;

QString line(const QStringList &fields)
{
    return fields.join(Sep);
}

// A full station line for row nr.
QString stationLine(int nr, const QString &name)
{
    return line({QString::number(nr), name, u"http://neu.example/%1"_s.arg(nr), u"Jazz"_s, u"AUT"_s, u"Wien"_s,
                 u"ger"_s, u"192"_s, u"http://neu.example/"_s, u"http://neu.example/%1.png"_s.arg(nr)});
}

// The nine fields and standard of a row, as stored.
QStringList storedStation(const QString &path, int nr)
{
    QStringList out;
    for (const char16_t *name : {u"SenderName", u"SenderUrl", u"Genre", u"Land", u"Ort", u"Sprache", u"Bitrate",
                                 u"SenderLink", u"SenderBild", u"standard"})
        out << stationField(path, nr, QString::fromUtf16(name));
    return out;
}

QStringList expectedStation(int nr, const QString &name)
{
    return {name,     u"http://neu.example/%1"_s.arg(nr), u"Jazz"_s, u"AUT"_s, u"Wien"_s, u"ger"_s, u"192"_s,
            u"http://neu.example/"_s, u"http://neu.example/%1.png"_s.arg(nr), u"1"_s};
}

// Whether the popup's texts came in this order; the progress count may
// show any of its values (it is drawn at the screen's frame rate).
bool shownInOrder(const QStringList &seen, const QStringList &expected)
{
    qsizetype next = 0;
    for (const QString &text : seen) {
        if (text.startsWith(u"\nListe einlesen "_s))
            continue;
        if (next >= expected.size() || text != expected.at(next))
            return false;
        ++next;
    }
    return next == expected.size();
}

// A file of a station line for every row 1 to count.
QByteArray manyLines(const QString &revision, int count)
{
    QList<QStringList> stations;
    for (int nr = 1; nr <= count; ++nr)
        stations << stationLine(nr, u"Neu %1"_s.arg(nr)).split(u"\u00b2"_s);
    return Website::updateFile(revision, u"03.04.2025"_s, stations);
}

// A catalogue of rows 1 to count ("Alt 1" ...), stored in one commit.
void makeManyStations(const QString &path, int count)
{
    QFile::remove(path);
    fixture::makeCatalogue(path, {});
    db::Database database;
    QVERIFY(database.open(path, db::Sharing::Exclusive, db::Access::Writable));
    QVERIFY(database.execute(u"BEGIN"_s));
    for (int nr = 1; nr <= count; ++nr)
        QVERIFY2(fixture::insertRow(database, u"liste"_s, fixture::station(nr, u"Alt %1"_s.arg(nr))),
                 qPrintable(database.lastError()));
    QVERIFY(database.execute(u"COMMIT"_s));
    QVERIFY(database.close());
}

const net::Timeouts Downloads{60s, 60s, 120s};

// Holds every write to the catalogue until release(), so a test can act
// while the update's store is provably in the middle; after a generous
// bound the writes go on by themselves and expired() tells the test that
// what it waited for never came.
class HeldWrites final
{
public:
    HeldWrites()
    {
        db::testing::injectFault(db::testing::Fault::Hold);
        m_bound.setSingleShot(true);
        QObject::connect(&m_bound, &QTimer::timeout, [this] {
            m_expired = true;
            release(db::testing::Fault::None);
        });
        m_bound.start(120000);
    }
    ~HeldWrites() { release(db::testing::Fault::None); }
    HeldWrites(const HeldWrites &) = delete;
    HeldWrites &operator=(const HeldWrites &) = delete;

    // The held writes go on by fault.
    void release(db::testing::Fault fault)
    {
        m_bound.stop();
        db::testing::injectFault(fault);
    }
    [[nodiscard]] bool expired() const { return m_expired; }

private:
    QTimer m_bound;
    bool m_expired = false;
};

// Ends another program (by its process id) once a generous bound has passed
// without stop(), so a test that waits for that program's lock to be
// refused cannot hang on it.
class LockWatchdog final
{
public:
    explicit LockWatchdog(qint64 pid)
        : m_thread([this, pid] {
            std::unique_lock lock(m_mutex);
            if (!m_stopped.wait_for(lock, 90s, [this] { return m_stop; })) {
                m_fired = true;
                ::kill(pid_t(pid), SIGKILL);
            }
        })
    {
    }
    ~LockWatchdog() { (void)stop(); }
    LockWatchdog(const LockWatchdog &) = delete;
    LockWatchdog &operator=(const LockWatchdog &) = delete;

    // Whether the bound had passed.
    bool stop()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_stopped.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_fired;
    }
    [[nodiscard]] bool fired() const { return m_fired; }

private:
    std::mutex m_mutex; // guards m_stop
    std::condition_variable m_stopped;
    bool m_stop = false;
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};

const QString UpdateFailed = u"Die Senderliste konnte nicht aktualisiert werden!"_s;
const QString Updated = u"Die Senderliste wurde erfolgreich aktualisiert."_s;
const QString NoNewUpdate = u"Momentan ist kein neues Update der Senderliste vorhanden."_s;
const QString DownloadError = u"Fehler beim Download der Senderliste!"_s;
const QString ReadError = u"Fehler beim Auslesen der Listenupdatedatei!"_s;

} // namespace

class tst_CatalogueUpdate final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    Website m_site;
    QWidget m_main;
    QTreeView *m_view = nullptr;
    QString m_path;

    qsizetype updateRequests() const { return m_site.requestsTo(Website::ListUpdatePath).size(); }

    // The row of the list whose station number is nr, or -1.
    int listRowOf(int nr) const { return stationList()->model()->findStation(nr); }
    QString listedName(int nr) const
    {
        const int row = listRowOf(nr);
        return row < 0 ? QString() : stationList()->model()->text(row, StationListModel::NameColumn);
    }

private Q_SLOTS:
    void initTestCase()
    {
        MessageLog::answerUnexpected();
        for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
        QVERIFY(m_dir.isValid());
        // Before the first connection: the full disk is this layer's.
        QVERIFY(db::testing::installFaultLayer());
        QVERIFY(m_site.start());
        m_site.useForProgram();
        buildProgramPaths();
        QCOMPARE(paths().ListUpdateUrl, m_site.base() + u"/listupdate.txt"_s);
        // Time enough on a loaded machine for every download meant to
        // arrive; a case that waits for a stall shortens it.
        net::setTimeouts(Downloads);
        m_path = m_dir.filePath(u"list.tvl"_s);
        setDatabasePath(m_path);

        m_main.setObjectName(u"frmNetRadio"_s);
        m_main.setGeometry(50, 50, 762, 665);
        m_view = new QTreeView(&m_main);
        m_view->setGeometry(10, 10, 400, 200);
        attachStationList(m_view, [](const QString &) {});
        m_main.show();
    }

    void init()
    {
        setHttpsCheck({});
        QFile::remove(m_path);
        fixture::makeCatalogue(m_path, {
            fixture::station(1, u"Alt 1"_s),
            fixture::station(2, u"Alt 2"_s),
            fixture::station(3, u"Alt 3"_s, {{u"beschreibung"_s, u"mein Kommentar"_s}, {u"bewertung"_s, 4},
                                             {u"Favorit"_s, 1}, {u"Counter"_s, 7},
                                             {u"zuletzt"_s, u"2024.03.05 07:04:09"_s}, {u"Absenkung"_s, 30.0},
                                             {u"extra1"_s, u"e1"_s}, {u"Extra5"_s, u"e5"_s}}),
            fixture::station(4, u"Alt 4"_s),
            fixture::station(5, u"Alt 5"_s),
            fixture::station(8001, u"Mein Sender"_s, {{u"standard"_s, 0}}),
        });
        QVERIFY(ReloadStationList());
    }

    void cleanup()
    {
        closePopup();
        QVERIFY(!isCatalogueUpdateRunning());
    }

    // The button on a file of three stations: the named rows get the nine
    // texts and standard, everything else stays; the popup counts the
    // lines, the list is refilled, the popup closes itself afterwards.
    void buttonUpdatesTheNamedRows()
    {
        m_site.setListUpdate(Website::updateFile(u"17"_s, u"01.02.2025"_s,
                                                 {stationLine(1, u"Neu Eins"_s).split(Sep),
                                                  stationLine(3, u"Neu Drei"_s).split(Sep),
                                                  stationLine(8001, u"Eigener neu"_s).split(Sep)}));
        MessageLog log;
        PopupWatch watch;
        // The window and the popup as the success box finds them.
        Qt::CursorShape cursor = Qt::ArrowCursor;
        int popupInterval = 0;
        log.onMessage([&](const shell::MessageRequest &) {
            cursor = m_main.cursor().shape();
            const frmStatus *popup = frmStatus::loaded();
            popupInterval = popup ? popup->Timer1()->interval() : 0;
        });

        OnUpdateButtonClicked(&m_main);

        QCOMPARE(log.texts(), QStringList{Updated});
        QCOMPARE(log.shown().first().title, u"Hinweis"_s);
        QCOMPARE(log.shown().first().icon, shell::MessageIcon::Information);
        QCOMPARE(log.shown().first().popup, u"\nListen-Update fertig ..."_s);
        QVERIFY(log.shown().first().popupTimer);
        QCOMPARE(popupInterval, 4000);
        QVERIFY2(shownInOrder(watch.seen(), {u"\nVerbindung herstellen ..."_s, u"\nListe in Datenbank ..."_s,
                                             u"\nListen-Update fertig ..."_s}),
                 qPrintable(watch.seen().join(u'|')));
        QCOMPARE(cursor, Qt::WaitCursor);
        QCOMPARE(m_main.cursor().shape(), Qt::ArrowCursor);

        QCOMPARE(storedStation(m_path, 1), expectedStation(1, u"Neu Eins"_s));
        QCOMPARE(storedStation(m_path, 3), expectedStation(3, u"Neu Drei"_s));
        QCOMPARE(storedStation(m_path, 8001), expectedStation(8001, u"Eigener neu"_s));
        QCOMPARE(stationField(m_path, 2, u"SenderName"_s), u"Alt 2"_s);
        QCOMPARE(stationField(m_path, 2, u"SenderUrl"_s), u"http://127.0.0.1/stream2"_s);
        // The user's fields of an edited row stay.
        const QStringList kept = {stationField(m_path, 3, u"beschreibung"_s), stationField(m_path, 3, u"bewertung"_s),
                                  stationField(m_path, 3, u"Favorit"_s),      stationField(m_path, 3, u"Counter"_s),
                                  stationField(m_path, 3, u"zuletzt"_s),      stationField(m_path, 3, u"Absenkung"_s),
                                  stationField(m_path, 3, u"extra1"_s),       stationField(m_path, 3, u"Extra5"_s)};
        QCOMPARE(kept, (QStringList{u"mein Kommentar"_s, u"4"_s, u"1"_s, u"7"_s, u"2024.03.05 07:04:09"_s,
                                    u"30"_s, u"e1"_s, u"e5"_s}));
        QCOMPARE(rowCount(m_path, u"liste"_s), 6);
        QCOMPARE(settingsField(m_path, u"Revision"_s), u"17"_s);
        QCOMPARE(settingsField(m_path, u"Datum"_s), u"01.02.2025"_s);

        QCOMPARE(listedName(1), u"Neu Eins"_s);
        QCOMPARE(listedName(3), u"Neu Drei"_s);
        QCOMPARE(listedName(2), u"Alt 2"_s);

        // The popup closes itself, by the timer it started.
        QTRY_VERIFY_WITH_TIMEOUT(popupText().isEmpty(), 60000);
    }

    // Renamed stations take their place in the list's German order: the
    // key of every name written is written with it.
    void listOrderFollowsTheNewNames()
    {
        m_site.setListUpdate(Website::updateFile(u"18"_s, u"01.02.2025"_s,
                                                 {stationLine(1, u"Zebra"_s).split(Sep),
                                                  stationLine(5, u"\u00c4rger"_s).split(Sep),
                                                  stationLine(3, u"alt 3b"_s).split(Sep)}));
        MessageLog log;
        QVERIFY(UpdateStationList(&m_main));
        QCOMPARE(log.texts(), QStringList{Updated});
        QStringList names;
        const StationListModel *model = stationList()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->text(row, StationListModel::NameColumn);
        QCOMPARE(names, (QStringList{u"Alt 2"_s, u"alt 3b"_s, u"Alt 4"_s, u"\u00c4rger"_s, u"Mein Sender"_s,
                                     u"Zebra"_s}));
        QCOMPARE(field(m_path, u"SELECT count(*) AS n FROM liste WHERE SortKey IS NOT german_key(SenderName)"_s, {},
                       u"n"_s),
                 u"0"_s);
    }

    // Every way the update ends early: what the user sees, the popup at that
    // moment, the download requests, and the database file byte for byte.
    void failures_data()
    {
        QTest::addColumn<Response>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("popup"); // the popup's text at the first message
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("stalls"); // ends only when the server's silence runs out

        const auto ok = [](const QByteArray &body) {
            return Response().header("Content-Length", QByteArray::number(body.size())).body(body);
        };
        const QByteArray hundred = QByteArray(60, 'x') + "\n" + QByteArray(39, 'y');
        QCOMPARE(hundred.size(), 100);

        QTest::newRow("99 characters, then 99 again")
            << ok(QByteArray(50, 'a') + '\n' + QByteArray(48, 'b')) << QStringList{DownloadError, UpdateFailed}
            << u"Verbindungsfehler!"_s << u"\nVerbindung herstellen ..."_s << 2 << false;
        QTest::newRow("99 characters on an error status")
            << Response("HTTP/1.0 500 Internal Server Error").body(QByteArray(99, 'e'))
            << QStringList{DownloadError, UpdateFailed} << u"Verbindungsfehler!"_s
            << u"\nVerbindung herstellen ..."_s << 2 << false;
        // A text cut off is no text: the second way runs, and when it is cut
        // off too nothing is stored.
        const QByteArray file = Website::updateFile(u"30"_s, u"01.02.2025"_s,
                                                    {stationLine(1, u"Neu"_s).split(Sep),
                                                     stationLine(2, u"Neu"_s).split(Sep),
                                                     stationLine(3, u"Neu"_s).split(Sep)});
        const QByteArray half = file.left(file.size() / 2);
        QTest::newRow("half the file, then closed short of its length")
            << Response().header("Content-Length", QByteArray::number(file.size())).body(half)
            << QStringList{DownloadError, UpdateFailed} << u"Verbindungsfehler!"_s
            << u"\nVerbindung herstellen ..."_s << 2 << false;
        QTest::newRow("half the file, then held")
            << Response().header("Content-Length", QByteArray::number(file.size())).body(half).hold()
            << QStringList{DownloadError, UpdateFailed} << u"Verbindungsfehler!"_s
            << u"\nVerbindung herstellen ..."_s << 2 << true;
        QTest::newRow("over the cap of a text")
            << Response().body(QByteArray(net::TextBodyCap + 1, 'x')) << QStringList{DownloadError, UpdateFailed}
            << u"Verbindungsfehler!"_s << u"\nVerbindung herstellen ..."_s << 2 << false;
        QTest::newRow("server closes without an answer")
            << Response(QByteArray()) << QStringList{DownloadError, UpdateFailed} << u"Verbindungsfehler!"_s
            << u"\nVerbindung herstellen ..."_s << 2 << false;
        QTest::newRow("100 characters, one line feed")
            << ok(hundred) << QStringList{ReadError, UpdateFailed} << u"Auslesefehler!"_s
            << u"\nVerbindung herstellen ..."_s << 1 << false;
        QTest::newRow("the site's error page")
            << Response("HTTP/1.0 404 Not Found").body(Website::errorPage()) << QStringList{ReadError, UpdateFailed}
            << u"Auslesefehler!"_s << u"\nVerbindung herstellen ..."_s << 1 << false;
        QTest::newRow("the stored revision")
            << ok(Website::updateFile(u"0"_s, u"01.02.2025"_s, {stationLine(1, u"Neu"_s).split(Sep)}))
            << QStringList{NoNewUpdate} << u"Hinweis"_s << QString() << 1 << false;
        QTest::newRow("the stored revision, spaces around it")
            << ok(Website::latin1(u"  0  "_s + Sep + u"01.02.2025\n"_s + stationLine(1, u"Neu"_s)
                                  + u"\nend\n"_s))
            << QStringList{NoNewUpdate} << u"Hinweis"_s << QString() << 1 << false;
    }
    void failures()
    {
        QFETCH(Response, answer);
        QFETCH(QStringList, messages);
        QFETCH(QString, title);
        QFETCH(QString, popup);
        QFETCH(int, requests);
        QFETCH(bool, stalls);

        if (stalls)
            net::setTimeouts({Downloads.connect, 2s, Downloads.total});
        const auto restore = qScopeGuard([] { net::setTimeouts(Downloads); });
        m_site.serve(Website::ListUpdatePath, answer);
        const QByteArray before = fileBytes(m_path);
        const qsizetype requestsBefore = updateRequests();
        MessageLog log;

        OnUpdateButtonClicked(&m_main);

        QCOMPARE(log.texts(), messages);
        QCOMPARE(log.shown().first().title, title);
        QCOMPARE(log.shown().first().popup, popup);
        if (messages.size() == 2) {
            QCOMPARE(log.shown().first().icon, shell::MessageIcon::Error);
            QCOMPARE(log.shown().last().title, u"Fehler!"_s);
            QCOMPARE(log.shown().last().icon, shell::MessageIcon::Warning);
            QCOMPARE(log.shown().last().popup, QString());
        } else {
            QCOMPARE(log.shown().first().icon, shell::MessageIcon::Information);
        }
        QCOMPARE(updateRequests() - requestsBefore, requests);
        QCOMPARE(popupText(), QString());
        QVERIFY(fileBytes(m_path) == before);
    }

    // Each line's own rules: what the row it names holds afterwards. Every
    // file goes on with a good line for row 2, which is always stored.
    void stationLines_data()
    {
        QTest::addColumn<QString>("text");    // the first station line
        QTest::addColumn<int>("nr");          // the row to look at
        QTest::addColumn<QStringList>("row"); // its fields afterwards (empty: as before)

        const QStringList untouched;
        const QString url = u"http://neu.example/1"_s;
        QTest::newRow("a full line") << stationLine(1, u"Neu"_s) << 1 << expectedStation(1, u"Neu"_s);
        QTest::newRow("more than ten fields")
            << stationLine(1, u"Neu"_s) + Sep + u"elf"_s + Sep + u"zw\u00f6lf"_s << 1 << expectedStation(1, u"Neu"_s);
        QTest::newRow("spaces around the line and the fields")
            << u"   1 "_s + Sep + u"  Neu  "_s + Sep + u" "_s + url + Sep + u"Jazz "_s + Sep + u" AUT"_s + Sep
                   + u"Wien"_s + Sep + u"ger"_s + Sep + u" 192 "_s + Sep + u"http://neu.example/"_s + Sep
                   + u"http://neu.example/1.png   "_s
            << 1 << expectedStation(1, u"Neu"_s);
        QTest::newRow("Latin-1 letters")
            << line({u"1"_s, u"S\u00fcdwelle \u00c4ther"_s, url, u"Klassik"_s, u"GER"_s, u"K\u00f6ln"_s, u"ger"_s,
                     u"128"_s, u"?"_s, u""_s})
            << 1
            << QStringList{u"S\u00fcdwelle \u00c4ther"_s, url, u"Klassik"_s, u"GER"_s, u"K\u00f6ln"_s, u"ger"_s,
                           u"128"_s, u"?"_s, u""_s, u"1"_s};
        QTest::newRow("empty line") << QString() << 1 << untouched;
        QTest::newRow("line that begins with the separator") << Sep + stationLine(1, u"Neu"_s) << 1 << untouched;
        QTest::newRow("empty number") << u" "_s + Sep + u"Neu"_s + Sep + url + Sep.repeated(7) << 1 << untouched;
        QTest::newRow("nine fields")
            << line({u"1"_s, u"Neu"_s, url, u"Jazz"_s, u"AUT"_s, u"Wien"_s, u"ger"_s, u"192"_s, u"x"_s}) << 1
            << untouched;
        QTest::newRow("number 32768") << stationLine(32768, u"Neu"_s) << 1 << untouched;
        QTest::newRow("number -32769") << stationLine(-32769, u"Neu"_s) << 1 << untouched;
        QTest::newRow("a minus alone") << u"-"_s + stationLine(1, u"Neu"_s).mid(1) << 1 << untouched;
        QTest::newRow("two minus signs") << u"--"_s + stationLine(1, u"Neu"_s) << 1 << untouched;
        QTest::newRow("number with letters") << stationLine(1, u"Neu"_s).replace(0, 1, u"1a"_s) << 1 << untouched;
        QTest::newRow("number no row has") << stationLine(777, u"Neu"_s) << 777 << QStringList(10, u"<none>"_s);
        // The row as the fixture made it, but for what the case changes.
        const auto asStored = [](int nr, const QString &name) {
            return line({QString::number(nr), name, u"http://127.0.0.1/stream%1"_s.arg(nr), u"Pop"_s, u"GER"_s,
                         u"K\u00f6ln"_s, u"ger"_s, u"128"_s, u"?"_s, QString()});
        };
        const auto stored = [](int nr, const QString &name) {
            return QStringList{name,      u"http://127.0.0.1/stream%1"_s.arg(nr), u"Pop"_s, u"GER"_s,
                               u"K\u00f6ln"_s, u"ger"_s, u"128"_s, u"?"_s, QString(), u"1"_s};
        };
        QTest::newRow("the row as it stands") << asStored(1, u"Alt 1"_s) << 1 << stored(1, u"Alt 1"_s);
        QTest::newRow("only the name's case differs") << asStored(1, u"ALT 1"_s) << 1 << stored(1, u"ALT 1"_s);
        QTest::newRow("only standard differs") << asStored(8001, u"Mein Sender"_s) << 8001
                                               << stored(8001, u"Mein Sender"_s);
        QTest::newRow("leading zeros in the number") << u"00"_s + stationLine(1, u"Neu"_s) << 1
                                                     << expectedStation(1, u"Neu"_s);

        const auto withBitrate = [&](const QString &bitrate) {
            return line({u"1"_s, u"Neu"_s, url, u"Jazz"_s, u"AUT"_s, u"Wien"_s, u"ger"_s, bitrate,
                         u"http://neu.example/"_s, u"http://neu.example/1.png"_s});
        };
        const auto storedBitrate = [&](const QString &bitrate) {
            QStringList row = expectedStation(1, u"Neu"_s);
            row[6] = bitrate;
            return row;
        };
        QTest::newRow("bit rate of two digits") << withBitrate(u"96"_s) << 1 << storedBitrate(u"096"_s);
        QTest::newRow("bit rate of one digit") << withBitrate(u"8"_s) << 1 << storedBitrate(u"008"_s);
        QTest::newRow("bit rate of three digits") << withBitrate(u"320"_s) << 1 << storedBitrate(u"320"_s);
        QTest::newRow("bit rate padded already") << withBitrate(u"064"_s) << 1 << storedBitrate(u"064"_s);
        QTest::newRow("bit rate empty") << withBitrate(QString()) << 1 << storedBitrate(QString());
        QTest::newRow("bit rate not a number") << withBitrate(u"9k"_s) << 1 << storedBitrate(u"9k"_s);
    }
    void stationLines()
    {
        QFETCH(QString, text);
        QFETCH(int, nr);
        QFETCH(QStringList, row);

        const QStringList before = storedStation(m_path, nr);
        m_site.setListUpdate(Website::latin1(u"9"_s + Sep + u"02.03.2025\n"_s + text + u'\n'
                                             + stationLine(2, u"Neu Zwei"_s) + u"\nend\n"_s));
        MessageLog log;
        QVERIFY(UpdateStationList(&m_main));

        QCOMPARE(log.texts(), QStringList{Updated});
        QCOMPARE(storedStation(m_path, nr), row.isEmpty() ? before : row);
        QCOMPARE(storedStation(m_path, 2), expectedStation(2, u"Neu Zwei"_s));
        QCOMPARE(rowCount(m_path, u"liste"_s), 6);
        QCOMPARE(settingsField(m_path, u"Revision"_s), u"9"_s);
    }

    // The key is a 16-bit signed number: rows at either end of its range,
    // at 0 and below it are updated like any other.
    void theWholeNumberRange()
    {
        const QList<int> numbers{-32768, -1, 0, 32767};
        QList<QVariantMap> rows;
        QList<QStringList> lines;
        for (const int nr : numbers) {
            rows << fixture::station(nr, u"Alt %1"_s.arg(nr));
            lines << stationLine(nr, u"Neu %1"_s.arg(nr)).split(Sep);
        }
        QFile::remove(m_path);
        fixture::makeCatalogue(m_path, rows);
        m_site.setListUpdate(Website::updateFile(u"8"_s, u"02.03.2025"_s, lines));
        MessageLog log;
        QVERIFY(UpdateStationList(&m_main));
        QCOMPARE(log.texts(), QStringList{Updated});
        for (const int nr : numbers)
            QCOMPARE(storedStation(m_path, nr), expectedStation(nr, u"Neu %1"_s.arg(nr)));
        QCOMPARE(listedName(-32768), u"Neu -32768"_s);
    }

    // The header and the ends of the file.
    void fileForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("revision");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("bild1"); // SenderBild of row 1 afterwards
        QTest::addColumn<QString>("name2"); // SenderName of row 2 afterwards
        QTest::addColumn<int>("lines");     // the count in the progress text

        const QString one = stationLine(1, u"Neu Eins"_s);
        const QString two = stationLine(2, u"Neu Zwei"_s);
        const QString bild = u"http://neu.example/1.png"_s;
        QTest::newRow("spaces in the header")
            << u"  12 "_s + Sep + u"  05.06.2025   \n"_s + one + u"\nend\n"_s << u"12"_s << u"  05.06.2025"_s << bild
            << u"Alt 2"_s << 1;
        QTest::newRow("more header fields")
            << u"12"_s + Sep + u"05.06.2025"_s + Sep + u"x"_s + Sep + u"y\n"_s + one + u"\nend\n"_s << u"12"_s
            << u"05.06.2025"_s << bild << u"Alt 2"_s << 1;
        QTest::newRow("a header without a date") << u"12"_s + Sep + u"\n"_s + one + u"\nend\n"_s << u"12"_s
                                                 << QString() << bild << u"Alt 2"_s << 1;
        QTest::newRow("CR LF lines")
            << u"12"_s + Sep + u"05.06.2025\r\n"_s + one + u"\r\n"_s + two + u"\r\nend\r\n"_s << u"12"_s
            << u"05.06.2025\r"_s << bild + u'\r' << u"Neu Zwei"_s << 2;
        QTest::newRow("the last line carries no station")
            << u"12"_s + Sep + u"05.06.2025\n"_s + one + u'\n' + two + u'\n' << u"12"_s << u"05.06.2025"_s << bild
            << u"Alt 2"_s << 1;
        QTest::newRow("no line feed at the end")
            << u"12"_s + Sep + u"05.06.2025\n"_s + one + u'\n' + two + u'\n' + two << u"12"_s << u"05.06.2025"_s
            << bild << u"Alt 2"_s << 1;
        QTest::newRow("exactly three pieces")
            << u"12"_s + Sep + u"05.06.2025\n"_s + one + u'\n' + two << u"12"_s << u"05.06.2025"_s
            << u""_s << u"Alt 2"_s << 0;
    }
    void fileForm()
    {
        QFETCH(QString, text);
        QFETCH(QString, revision);
        QFETCH(QString, date);
        QFETCH(QString, bild1);
        QFETCH(QString, name2);
        QFETCH(int, lines);

        // The job itself, without a window: its count is exact.
        m_site.setListUpdate(Website::latin1(text));
        CatalogueUpdateJob job;
        QSignalSpy reached(&job, &CatalogueUpdateJob::lineReached);
        QSignalSpy finished(&job, &CatalogueUpdateJob::finished);
        job.start(paths().ListUpdateUrl, u"0"_s);
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.first().first().value<UpdateResult>().end, UpdateEnd::Updated);

        QCOMPARE(settingsField(m_path, u"Revision"_s), revision);
        QCOMPARE(settingsField(m_path, u"Datum"_s), date);
        QCOMPARE(stationField(m_path, 1, u"SenderBild"_s), bild1);
        QCOMPARE(stationField(m_path, 2, u"SenderName"_s), name2);
        // The count runs from the first line to the last, skipped ones included.
        if (lines == 0) {
            QCOMPARE(reached.size(), 0);
        } else {
            QCOMPARE(reached.first(), (QVariantList{qsizetype(1), qsizetype(lines)}));
            QCOMPARE(reached.last(), (QVariantList{qsizetype(lines), qsizetype(lines)}));
        }
    }

    // Timer3's check at start: only the shipped catalogue is updated, after
    // a note; the check's result is true even when that update fails.
    void startUpCheck_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("served");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("requests");
        const QString stale = u"Die Liste der Radiosender ist veraltet und wird jetzt aktualisiert."_s;
        QTest::newRow("shipped catalogue") << u"0"_s << true << QStringList{stale, Updated} << 1;
        QTest::newRow("shipped catalogue, site down") << u"0"_s << false << QStringList{stale, ReadError} << 1;
        QTest::newRow("updated catalogue") << u"5"_s << true << QStringList() << 0;
        QTest::newRow("revision empty") << QString() << true << QStringList() << 0;
    }
    void startUpCheck()
    {
        QFETCH(QString, stored);
        QFETCH(bool, served);
        QFETCH(QStringList, messages);
        QFETCH(int, requests);

        {
            db::Database database;
            QVERIFY(database.open(m_path, db::Sharing::Exclusive, db::Access::Writable));
            QVERIFY(database.execute(u"UPDATE einstellungen SET Revision = ?"_s, {stored}));
            database.close();
        }
        if (served)
            m_site.setListUpdate(Website::updateFile(u"6"_s, u"07.08.2025"_s, {stationLine(1, u"Neu"_s).split(Sep)}));
        else
            m_site.serveErrorPage(Website::ListUpdatePath);
        const qsizetype requestsBefore = updateRequests();
        MessageLog log;
        QTimer timer3;
        timer3.start(2000);

        OnStationListAgeTimer(&timer3, &m_main);

        QVERIFY(!timer3.isActive());
        QCOMPARE(log.texts(), messages);
        if (!messages.isEmpty()) {
            QCOMPARE(log.shown().first().title, u"Hinweis"_s);
            QCOMPARE(log.shown().first().icon, shell::MessageIcon::Information);
            // The note comes before the popup.
            QCOMPARE(log.shown().first().popup, QString());
        }
        QCOMPARE(updateRequests() - requestsBefore, requests);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // Without https in the network library neither trigger downloads or
    // opens the database.
    void withoutHttps()
    {
        setHttpsCheck([] { return false; });
        const QByteArray before = fileBytes(m_path);
        const qsizetype requestsBefore = updateRequests();
        const QString missing = u"Die Datei 'libcurl' fehlt! Bitte installieren Sie Tonvista neu."_s;
        MessageLog log;

        OnUpdateButtonClicked(&m_main);
        QTimer timer3;
        OnStationListAgeTimer(&timer3, &m_main);

        QCOMPARE(log.texts(), (QStringList{missing, UpdateFailed, missing, UpdateFailed}));
        QCOMPARE(log.shown().at(0).title, u"Fehler!"_s);
        QCOMPARE(log.shown().at(0).icon, shell::MessageIcon::Error);
        QCOMPARE(log.shown().at(0).popup, QString());
        QCOMPARE(updateRequests(), requestsBefore);
        QCOMPARE(frmStatus::loaded(), nullptr);
        QVERIFY(fileBytes(m_path) == before);
    }

    // While the lines are stored the window goes on: a station read, a
    // station write and a second update started meanwhile fail or beep
    // without touching the update, which ends as always. The store is held
    // at its first write until they have run, whatever the machine's speed.
    void actionsStartedMeanwhile()
    {
        constexpr int Stations = 3000;
        makeManyStations(m_path, Stations);
        m_site.setListUpdate(manyLines(u"21"_s, Stations));
        MessageLog log;
        PopupWatch watch;
        bool ran = false;
        bool readKeptDefaults = false;
        bool writeFailed = false;
        bool secondUpdateAnswered = false;
        HeldWrites held;
        watch.onPass([&] {
            if (ran || !popupText().startsWith(u"\nListe einlesen"_s) || !isSharedPairHeld())
                return;
            ran = true;
            CurrentStation = StationRecord();
            CurrentStation.nr = 3;
            ReadStationRecord(3);
            readKeptDefaults = CurrentStation.SenderName.isEmpty();
            writeFailed = !writeStationFields(4, {{u"Favorit"_s, 1}});
            secondUpdateAnswered = UpdateStationList(&m_main);
            held.release(db::testing::Fault::None);
        });
        const qsizetype requestsBefore = updateRequests();

        QVERIFY(UpdateStationList(&m_main));

        QVERIFY2(!held.expired(), qPrintable(u"the store never showed its first line while its writes were held;"
                                             u" the popup showed: "_s + watch.seen().join(u" | "_s)));
        QVERIFY(ran);
        QVERIFY(readKeptDefaults);
        QVERIFY(writeFailed);
        QVERIFY(secondUpdateAnswered);
        QCOMPARE(updateRequests() - requestsBefore, 1);
        QCOMPARE(log.texts(), QStringList{Updated});
        QCOMPARE(stationField(m_path, 1, u"SenderName"_s), u"Neu 1"_s);
        QCOMPARE(stationField(m_path, Stations - 1, u"SenderName"_s), u"Neu %1"_s.arg(Stations - 1));
        QCOMPARE(stationField(m_path, 4, u"Favorit"_s), u"0"_s);
        QCOMPARE(settingsField(m_path, u"Revision"_s), u"21"_s);
        // Afterwards the database is free again.
        ReadStationRecord(3);
        QCOMPARE(CurrentStation.SenderName, u"Neu 3"_s);
    }

    // The main window unloading in the middle of the lines: the update
    // stops without a message and leaves the catalogue as it was, revision
    // and all, so it runs again. The store is held at its first write when
    // the window goes; from then on every write fails, so a store that got
    // past the cancel could not commit either (and its failure, after the
    // window went, shows no box).
    void cancelledByShutDown()
    {
        constexpr int Stations = 3000;
        makeManyStations(m_path, Stations);
        m_site.setListUpdate(manyLines(u"22"_s, Stations));
        const QByteArray before = fileBytes(m_path);
        MessageLog log;
        PopupWatch watch;
        bool cancelled = false;
        HeldWrites held;
        watch.onPass([&] {
            if (cancelled || !popupText().startsWith(u"\nListe einlesen"_s))
                return;
            cancelled = true;
            held.release(db::testing::Fault::DiskFull);
            cancelCatalogueUpdate();
        });

        OnUpdateButtonClicked(&m_main);

        QVERIFY2(!held.expired(), qPrintable(u"the store never showed its first line while its writes were held;"
                                             u" the popup showed: "_s + watch.seen().join(u" | "_s)));
        QVERIFY(cancelled);
        QVERIFY(!isCatalogueUpdateRunning());
        QCOMPARE(log.texts(), QStringList());
        QCOMPARE(popupText(), QString());
        held.release(db::testing::Fault::None);
        QVERIFY(fileBytes(m_path) == before);
        QCOMPARE(stationField(m_path, 1, u"SenderName"_s), u"Alt 1"_s);
        QCOMPARE(settingsField(m_path, u"Revision"_s), u"0"_s);
    }

    // A cancel during the download ends it within about a second, long
    // before the server's silence would.
    void cancelDuringTheDownload()
    {
        m_site.serve(Website::ListUpdatePath, Response().header("Content-Length", "100000").body("1\n").hold());
        CatalogueUpdateJob job;
        QSignalSpy ended(&job, &CatalogueUpdateJob::finished);
        const qsizetype before = updateRequests();
        job.start(paths().ListUpdateUrl, u"0"_s);
        QTRY_COMPARE_WITH_TIMEOUT(updateRequests(), before + 1, 60000);
        job.cancel();
        // Far less than the server's silence, which the download would
        // otherwise wait out.
        QVERIFY(ended.wait(Downloads.stall.count() / 2));
        QCOMPARE(ended.first().first().value<UpdateResult>().end, UpdateEnd::Cancelled);
        QCOMPARE(updateRequests(), before + 1);
        QCOMPARE(settingsField(m_path, u"Revision"_s), u"0"_s);
    }

    // The second way brings the file when the first one is cut off; it
    // reads the bytes as ISO-8859-1, as the first way does.
    void secondWayReadsLatin1()
    {
        const QByteArray file = Website::latin1(u"31"_s + Sep + u"01.02.2025\n"_s
                                                + line({u"1"_s, u"S\u00fcdwelle"_s, u"http://neu.example/1"_s,
                                                        u"Klassik"_s, u"GER"_s, u"K\u00f6ln"_s, u"ger"_s,
                                                        u"128"_s, u"?"_s, u""_s})
                                                + u"\n"_s + stationLine(2, u"Neu Zwei"_s) + u"\nend\n"_s);
        QVERIFY(file.contains("K\xf6ln"));
        m_site.serve(Website::ListUpdatePath,
                     QList<Response>{Response().header("Content-Length", QByteArray::number(file.size() + 50))
                                         .body(file),
                                     Website::file(file)});
        const qsizetype before = updateRequests();
        MessageLog log;
        QVERIFY(UpdateStationList(&m_main));
        QCOMPARE(log.texts(), QStringList{Updated});
        const QList<testsupport::Request> requests = m_site.requestsTo(Website::ListUpdatePath).mid(before);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).header("User-Agent"), QByteArray("Tonvista:INET"));
        QVERIFY(requests.at(1).header("User-Agent").isNull());
        QCOMPARE(stationField(m_path, 1, u"Ort"_s), u"K\u00f6ln"_s);
        QCOMPARE(stationField(m_path, 1, u"SenderName"_s), u"S\u00fcdwelle"_s);
        QCOMPARE(settingsField(m_path, u"Revision"_s), u"31"_s);
    }

    // A catalogue that cannot be written fails the update from either
    // trigger with one box that says why, and leaves the catalogue as it
    // was, byte for byte: none of the lines, no revision, so the update
    // runs again. Every cause is made the way it comes about: the engine's
    // full-disk error, another program's lock, damaged pages, a row whose
    // write fails half way through the lines (also once the update has
    // taken the list's indexes out to make them anew).
    void writeFailures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("fromTimer3");
        QTest::addColumn<QString>("box");
        const QString folder = QDir::toNativeSeparators(QFileInfo(m_path).absolutePath() + u'/');
        const struct
        {
            const char *name;
            QString fault;
            QString box;
        } faults[] = {
            {"disk full", u"full"_s, UpdateFailed + u"\nDer Datentr\u00e4ger ist voll: "_s + folder},
            {"locked by another program", u"lock"_s,
             UpdateFailed + u"\nDie Senderliste wird von einem anderen Programm benutzt."_s},
            {"damaged pages", u"damage"_s, UpdateFailed + u"\nDie Senderliste ist besch\u00e4digt."_s},
            {"a row write fails half way", u"row"_s, UpdateFailed},
            {"a row write fails with the indexes out", u"late row"_s, UpdateFailed},
        };
        for (const auto &f : faults) {
            QTest::addRow("%s, button", f.name) << f.fault << false << f.box;
            QTest::addRow("%s, start-up check", f.name) << f.fault << true << f.box;
        }
    }
    void writeFailures()
    {
        QFETCH(QString, fault);
        QFETCH(bool, fromTimer3);
        QFETCH(QString, box);

        // The first thousand lines all change their rows, and the rest of
        // the file is long enough for the update to make the indexes anew
        // (the lines past the catalogue's last row change nothing); the
        // refused row comes after the first thousand.
        constexpr int Rows = 1100;
        const bool late = fault == u"late row";
        if (late)
            makeManyStations(m_path, Rows);
        m_site.setListUpdate(manyLines(u"40"_s, late ? 4000 : 5));
        QProcess otherProgram;
        // Another program's lock ends the update after the engine's wait
        // for it; should the program wait on and on, the shell is ended
        // after a generous bound, so the row fails instead of hanging.
        std::optional<LockWatchdog> watchdog;
        const auto releaseFile = [&] {
            db::testing::injectFault(db::testing::Fault::None);
            if (otherProgram.state() != QProcess::NotRunning) {
                if (!watchdog || !watchdog->fired()) {
                    otherProgram.write("ROLLBACK;\n.quit\n");
                    otherProgram.closeWriteChannel();
                }
                otherProgram.waitForFinished(10000);
            }
        };
        auto guard = qScopeGuard(releaseFile);
        if (fault == u"lock") {
            // The sqlite3 shell in a write of its own: readers go on, writers wait.
            otherProgram.start(u"sqlite3"_s, {m_path});
            QVERIFY2(otherProgram.waitForStarted(), "the sqlite3 shell is missing");
            watchdog.emplace(otherProgram.processId());
            otherProgram.write("BEGIN IMMEDIATE;\n");
            const auto lockedByTheShell = [this] {
                db::Database probe;
                if (!probe.open(m_path, db::Sharing::Shared, db::Access::Writable))
                    return false;
                const bool refused = !probe.execute(u"BEGIN IMMEDIATE"_s)
                                     && probe.lastFailure() == db::Failure::Locked;
                (void)probe.close();
                return refused;
            };
            // Each look waits out the engine's time for the lock, so the
            // bound is on the clock, not on the number of looks.
            const QDeadlineTimer bound(60s);
            bool locked = false;
            while (!(locked = lockedByTheShell()) && !bound.hasExpired())
                QTest::qWait(50);
            QVERIFY2(locked, "waited for the sqlite3 shell's open write to refuse ours as another program's"
                             " lock (db::Failure::Locked)");
            QVERIFY2(!watchdog->fired(), "the probe waited for the sqlite3 shell's lock past the bound");
        } else if (fault == u"damage") {
            const int root = field(m_path, u"SELECT rootpage FROM sqlite_schema WHERE name = 'liste'"_s, {},
                                   u"rootpage"_s).toInt();
            const int pageSize = field(m_path, u"SELECT page_size FROM pragma_page_size"_s, {}, u"page_size"_s).toInt();
            QVERIFY(root > 1 && pageSize > 0);
            QFile file(m_path);
            QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(qint64(root - 1) * pageSize));
            QVERIFY(file.write(QByteArray(pageSize, '\0')) == pageSize);
        } else if (fault != u"full") {
            db::Database database;
            QVERIFY(database.open(m_path, db::Sharing::Exclusive, db::Access::Writable));
            QVERIFY(database.execute(u"CREATE TRIGGER refuses_a_row BEFORE UPDATE ON liste WHEN NEW.nr = ?"
                                     u" BEGIN SELECT RAISE(ABORT, 'refused'); END"_s
                                         .replace(u"?"_s, QString::number(late ? Rows - 50 : 3))));
            QVERIFY(database.close());
        }
        const QByteArray before = fileBytes(m_path);
        if (fault == u"full")
            db::testing::injectFault(db::testing::Fault::DiskFull);
        MessageLog log;

        if (fromTimer3) {
            QTimer timer3;
            OnStationListAgeTimer(&timer3, &m_main);
        } else {
            OnUpdateButtonClicked(&m_main);
        }

        if (watchdog) {
            QVERIFY2(!watchdog->stop(), "the update still waited for the sqlite3 shell's lock after the bound:"
                                        " SQLITE_BUSY is no longer read as another program's lock");
        }
        QStringList expected{box};
        if (fromTimer3)
            expected.prepend(u"Die Liste der Radiosender ist veraltet und wird jetzt aktualisiert."_s);
        QCOMPARE(log.texts(), expected);
        QCOMPARE(log.shown().last().title, u"Fehler!"_s);
        QCOMPARE(log.shown().last().icon, shell::MessageIcon::Warning);
        QCOMPARE(popupText(), QString());
        releaseFile(); // the file free again for the look at it
        guard.dismiss();
        QVERIFY(fileBytes(m_path) == before);
    }
};

QTEST_MAIN(tst_CatalogueUpdate)
#include "tst_catalogueupdate.moc"
