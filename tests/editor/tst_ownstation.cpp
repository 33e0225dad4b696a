// The add-own-station dialog on the real main window of the running program:
// the free own-station row, the address rule, the test playback through the
// real playback engine against loopback stream servers, the add and its
// checks, the links.

#include "platform/controls/mybutton.h"
#include "platform/controls/sevtext.h"
#include "engine/database.h"
#include "engine/playback.h"
#include "player/stationlist.h"
#include "services/ownstation.h"
#include "services/ownstationtest.h"
#include "tests/editor/editorfixture.h"
#include "tests/support/loopbackserver.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tonvista;
using namespace editorfixture;
using testsupport::LoopbackServer;
using testsupport::Response;

namespace {

// The system's button-text colour, pinned for the status colours.
const QColor ButtonText(0x10, 0x20, 0x30);

// Repeating the clip gives a body long enough to fill a stream's buffer. Where a test needs an
// exact byte count it cuts one copy with left() instead.
QByteArray mp3(int copies = 1)
{
    return testsupport::fixture("tone440.mp3").repeated(copies);
}

// The bare stream answer: a status line, "ICY 200 OK" unless given, and an audio/mpeg content
// type. Callers add further headers and a body to the returned Response.
Response icy(const QByteArray &status = QByteArrayLiteral("ICY 200 OK"))
{
    return Response(status).header("content-type", "audio/mpeg");
}

// A stream that names itself and its bit rate and fills any buffer.
Response radioTest()
{
    // The name and bit rate here are what later checks expect. addWhileTheDatabaseIsHeld looks for
    // "Radio Test" in the stored row, and addChecks types the same two values by hand in its
    // untested row.
    return icy().header("icy-name", "Radio Test").header("icy-br", "96").body(mp3(3)).hold();
}

// Stations of the catalogue, an own station and free own-station rows.
QList<QVariantMap> catalogue(const QList<QVariantMap> &slots = {fixture::station(8001, u"Eigen"_s, {{u"standard"_s, 0}}),
                                                               freeSlotRow(8002, {{u"extra1"_s, u"frei"_s}}),
                                                               freeSlotRow(8003)})
{
    // Alpha and Gamma sort around the own station "Eigen", so a fresh start lists Alpha, Eigen,
    // Gamma. With the default slots, 8002 is the first free row, and its extra1 value lets
    // addFillsTheFreeSlot check that untouched columns survive an add.
    QList<QVariantMap> rows{fixture::station(1, u"Alpha"_s), fixture::station(3, u"Gamma"_s)};
    // The own-station rows follow the two catalogue stations.
    rows << slots;
    return rows;
}

// A stream server that accepts and answers only when told: a connect that
// takes as long as a test needs.
class HeldStream final
{
public:
    // The server accepts connections as soon as it listens, but nothing is written to a socket
    // until release(). A test can therefore keep the station test in its connecting phase for as
    // long as it likes.
    HeldStream()
    {
        // Drains every pending connection and keeps only the last one. Earlier sockets stay open
        // as children of the server, and nothing ever writes to them.
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection())
                m_socket = s;
        });
    }
    // Listens on an unspecified port, so the system picks a free one, and url() reads that port
    // back.
    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    // lateStream appends "2" to this address to make an edited address that still reaches the same
    // server.
    [[nodiscard]] QString url() const { return u"http://127.0.0.1:%1/held"_s.arg(m_server.serverPort()); }
    // m_socket is a QPointer, so this is false before any connection and after the socket is
    // destroyed. Otherwise it follows the socket's state, which lets lateStream see the peer hang
    // up.
    [[nodiscard]] bool connected() const { return m_socket && m_socket->state() == QAbstractSocket::ConnectedState; }
    // An answer whose 3800 bytes fill the buffer of an 8 kbps stream to 76 %.
    void release()
    {
        // Needs an accepted connection first, so callers wait for connected() before calling
        // release().
        m_socket->write("ICY 200 OK\r\ncontent-type: audio/mpeg\r\nicy-br:8\r\nicy-name:Spaet\r\n\r\n");
        // 3800 bytes against the 5000-byte buffer of an 8 kbps stream is 76 %. bufferThreshold
        // shows that this amount is enough for a test to report the stream as found.
        m_socket->write(mp3().left(3800));
        // Pushes the bytes out now instead of at the next turn of the event loop.
        m_socket->flush();
    }

private:
    QTcpServer m_server;
    // A QPointer, so a socket deleted elsewhere reads as null instead of leaving a dangling
    // pointer.
    QPointer<QTcpSocket> m_socket;
};

} // namespace

// Each test goes through init(), which installs a fresh Boxes, then start(), which writes the
// catalogue and starts the program. open() then shows the add dialog modeless over the main
// window. cleanup() waits for the engine's threads and then tears the pieces down in reverse
// order.
class tst_OwnStation final : public QObject
{
    Q_OBJECT

private:
    // Installed in init() and removed last, so every message box of a test, including those during
    // cleanup, is answered.
    std::unique_ptr<Boxes> m_boxes;
    std::unique_ptr<MainProgram> m_program;
    std::unique_ptr<StationTest> m_test;
    // Reset before m_test and m_program, because it is built over the main window and over m_test.
    std::unique_ptr<frmAddSender> m_dialog;

    // The accessors below are valid only after start() has returned true.
    frmNetRadio &window() const { return m_program->window(); }
    PlaybackEngine &engine() const { return m_program->playback(); }
    audio::AudioEngine &audio() const { return engine().audio(); }

    // Writes the catalogue before the program starts, so the program reads these rows. It returns
    // false instead of failing outright, and callers wrap it in QVERIFY.
    [[nodiscard]] bool start(const QList<QVariantMap> &rows = catalogue())
    {
        makeWorkingCatalogue(rows);
        // A QVERIFY inside makeWorkingCatalogue only returns from that helper, so its failure has
        // to be read back here.
        if (QTest::currentTestFailed())
            return false;
        m_program = startProgram();
        if (!m_program)
            return false;
        m_test = std::make_unique<StationTest>(&engine());
        // Drops any box shown while starting, so tests compare only what the dialog itself shows.
        m_boxes->shown.clear();
        return true;
    }

    // showModeless lets the test body keep running while the dialog is up. Assigning m_dialog
    // deletes a dialog from an earlier open(). Returns null if the dialog is not the active window
    // within five seconds.
    frmAddSender *open()
    {
        m_dialog = std::make_unique<frmAddSender>(&window(), m_test.get());
        m_dialog->showModeless();
        if (!waitUntilActive(m_dialog.get()))
            return nullptr;
        // Runs work the dialog queued while opening, so the tests that read its fields right away
        // see them filled.
        QCoreApplication::processEvents();
        return m_dialog.get();
    }

    // Names with an index, such as "cboGenre(3)", are looked up exactly as written.
    sevText *field(const QString &name) const { return m_dialog->ctl<sevText>(name); }
    QString text(const QString &name) const { return fieldText(*m_dialog, name); }
    void type(const QString &name, const QString &value) const { field(name)->setText(value); }
    void click(const QString &name) const { clickButton(*m_dialog, name); }
    QString status() const { return text(u"lblStatus"_s); }
    QTimer *timer(const QString &name) const { return m_dialog->ctl<QTimer>(name); }

    // A test of url that finds its stream.
    void testFound(const QString &url)
    {
        type(u"txtSenderurl"_s, url);
        click(u"btnTesten"_s);
        // Waits up to 15 s. That is longer than the 9 s Timer1 that addressRule shows the dialog
        // starting for each test.
        QTRY_COMPARE_WITH_TIMEOUT(status(), u"Sender gefunden"_s, 15000);
        QVERIFY(m_dialog->stationTested());
    }

    // The main stream of the main window, playing at the channel knob's 37 %.
    void playMainStream(LoopbackServer &server)
    {
        // RadioPlay takes the index by reference, and 37.0 is the channel knob's percentage.
        int index = 0;
        engine().RadioPlay(QString::fromLatin1(server.url("/main")), index, QVariant(37.0));
        QTRY_VERIFY_WITH_TIMEOUT(!engine().connectThreadRunning(), 15000);
        // 37 % arrives as a stream volume of 0.37.
        QTRY_COMPARE(audio().streamVolume(engine().streamHandle()).value_or(-1.0f), 0.37f);
    }
    // -1 stands for "no volume", so a missing stream can never compare equal to 0.37 or 0.
    float mainVolume() const { return audio().streamVolume(engine().streamHandle()).value_or(-1.0f); }

private Q_SLOTS:
    // Fails early if the clip fixture is missing, since every stream body is cut from it.
    void initTestCase()
    {
        QVERIFY(!mp3().isEmpty());
        // Pins ButtonText so that the status foreground colour the tests compare does not depend
        // on the desktop theme.
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::ButtonText, ButtonText);
        QApplication::setPalette(palette);
    }
    // The Boxes constructor installs the message handler, and its destructor removes it again.
    void init() { m_boxes = std::make_unique<Boxes>(); }
    // Waits for the test and connect threads first, so no thread is still running when the program
    // and its engine are destroyed.
    void cleanup()
    {
        if (m_program) {
            QTRY_VERIFY_WITH_TIMEOUT(!engine().testThreadRunning(), 15000);
            QTRY_VERIFY_WITH_TIMEOUT(!engine().connectThreadRunning(), 15000);
        }
        m_dialog.reset();
        m_test.reset();
        m_program.reset();
        m_boxes.reset();
    }

    void freeSlot_data();
    void freeSlot();
    void addressRule_data();
    void addressRule();
    void streamHeaders_data();
    void streamHeaders();
    void bufferThreshold_data();
    void bufferThreshold();
    void noConnection();
    void addChecks_data();
    void addChecks();
    void addFillsTheFreeSlot();
    void addWithoutFreeSlotWritesNothing();
    void addWhileTheDatabaseIsHeld();
    void mainStreamMutedUntilClose();
    void lateStream_data();
    void lateStream();
    void openedModallyFromTheMainWindow();
    void webLink_data();
    void webLink();
    void helpPage();
};

// The rows show how the free slot is chosen. It is a row with a null or empty address, and the
// lowest such number wins. 8000 does not count as a slot. When no slot is found, the dialog shows
// 10000.
void tst_OwnStation::freeSlot_data()
{
    QTest::addColumn<QList<QVariantMap>>("slots");
    QTest::addColumn<QString>("shown");
    QTest::newRow("first used, second free")
        << QList<QVariantMap>{fixture::station(8001, u"Eigen"_s, {{u"standard"_s, 0}}), freeSlotRow(8002), freeSlotRow(8003)}
        << u"8002"_s;
    // 8005 has an empty address and 8009 a null one. 8005 is shown because it is both free and the
    // lower number.
    QTest::newRow("an empty address is free too")
        << QList<QVariantMap>{fixture::station(8001, u"Eigen"_s, {{u"standard"_s, 0}}),
                              freeSlotRow(8005, {{u"SenderUrl"_s, u""_s}}), freeSlotRow(8009)}
        << u"8005"_s;
    // The rows are given in the order 8003, 8001, yet 8001 is shown. The choice goes by number,
    // not by row order.
    QTest::newRow("the lowest number first") << QList<QVariantMap>{freeSlotRow(8003), freeSlotRow(8001)} << u"8001"_s;
    QTest::newRow("all used")
        << QList<QVariantMap>{fixture::station(8001, u"Eigen"_s, {{u"standard"_s, 0}})} << u"10000"_s;
    QTest::newRow("catalogue numbers are no slots") << QList<QVariantMap>{freeSlotRow(8000)} << u"10000"_s;
    QTest::newRow("none") << QList<QVariantMap>{} << u"10000"_s;
}

// Besides the slot number, this checks how every field looks when the dialog opens.
void tst_OwnStation::freeSlot()
{
    QFETCH(QList<QVariantMap>, slots);
    QFETCH(QString, shown);
    QVERIFY(start(catalogue(slots)));
    QVERIFY(open());
    QCOMPARE(text(u"lblFreierDatensatz"_s), shown);
    // The no-slot hint may come after open() returns, hence the retrying compare.
    if (shown == u"10000")
        QTRY_COMPARE(m_boxes->lines(),
                     QStringList{u"Hinweis|Es ist kein freier Datensatz für einen eigenen Radiosender verfügbar."_s});
    else
        QVERIFY(m_boxes->shown.isEmpty());
    // The rest of the dialog as it opens.
    QCOMPARE(status(), u"bereit..."_s);
    QCOMPARE(text(u"txtBewertung"_s), u"0"_s);
    QCOMPARE(text(u"cboFavorit"_s), u"nein"_s);
    QCOMPARE(text(u"cboLand"_s), u"Land"_s);
    QCOMPARE(text(u"cboSprache"_s), u"Sprache"_s);
    QCOMPARE(field(u"cboGenre(3)"_s)->count(), 148);
    // The slot number and the status cannot be edited or take focus.
    for (const QString &name : {u"lblFreierDatensatz"_s, u"lblStatus"_s}) {
        QVERIFY2(field(name)->isReadOnly(), qPrintable(name));
        QCOMPARE(field(name)->lineEdit()->focusPolicy(), Qt::NoFocus);
    }
    QVERIFY(!m_dialog->stationTested());
    // The main window is disabled even though the dialog is shown modeless.
    QVERIFY(!window().isEnabled());
    // Retried because the default picture may be set after the dialog opens.
    QTRY_COMPARE(pictureSize(*m_dialog), QSize(128, 128)); // the default picture
}

void tst_OwnStation::addressRule_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("prefix in capitals") << u"HTTP://127.0.0.1:9/s"_s << false;
    QTest::newRow("11 characters") << u"http://12.1"_s << false;
    QTest::newRow("12 characters") << u"http://127.1"_s << true;
    QTest::newRow("prefix anywhere") << u"xyhttp://127.0.0.1:9/s"_s << true;
    QTest::newRow("secure") << u"https://127.1"_s << true;
    QTest::newRow("no prefix") << u"127.0.0.1:9/stream"_s << false;
    QTest::newRow("empty") << u""_s << false;
}

// An accepted address starts a search: the name field is cleared, the status shows "suchen..." and
// a 9 s Timer1 runs. No stream answers these addresses, so the status ends at "Keine Verbindung!".
void tst_OwnStation::addressRule()
{
    QFETCH(QString, address);
    QFETCH(bool, accepted);
    QVERIFY(start());
    QVERIFY(open());
    type(u"txtSendername"_s, u"Vorher"_s);
    type(u"txtSenderurl"_s, address);
    click(u"btnTesten"_s);
    if (accepted) {
        QVERIFY(m_boxes->shown.isEmpty());
        QCOMPARE(status(), u"suchen..."_s);
        QCOMPARE(text(u"txtSendername"_s), QString());
        QVERIFY(timer(u"Timer1"_s)->isActive());
        QCOMPARE(timer(u"Timer1"_s)->interval(), 9000);
        QTRY_COMPARE_WITH_TIMEOUT(status(), u"Keine Verbindung!"_s, 15000);
    } else {
        QCOMPARE(m_boxes->lines(), QStringList{u"Fehler!|Gebe bitte eine gültige Sender-Url ein."_s});
        QCOMPARE(m_boxes->shown.first().icon, shell::MessageIcon::Warning);
        QCOMPARE(status(), u"bereit..."_s);
        QCOMPARE(text(u"txtSendername"_s), u"Vorher"_s);
        QVERIFY(!timer(u"Timer1"_s)->isActive());
        // Focus lands on a widget inside the sevText, not on the sevText itself.
        QVERIFY(field(u"txtSenderurl"_s)->isAncestorOf(QApplication::focusWidget()));
    }
}

// The headers are matched case-sensitively. A plain HTTP status line is read like an ICY one. When
// a header appears twice, the later value is kept, with its leading blank.
void tst_OwnStation::streamHeaders_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QList<QByteArrayList>>("headers");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("bitRate");
    QTest::newRow("name and bit rate") << QByteArray("ICY 200 OK")
                                       << QList<QByteArrayList>{{"icy-name", "Radio Test"}, {"icy-br", "96"}}
                                       << u"Radio Test"_s << u"96"_s;
    QTest::newRow("neither") << QByteArray("ICY 200 OK") << QList<QByteArrayList>{} << u""_s << u"64"_s;
    QTest::newRow("an HTTP answer") << QByteArray("HTTP/1.0 200 OK")
                                    << QList<QByteArrayList>{{"icy-name", "Web Radio"}} << u"Web Radio"_s << u"64"_s;
    QTest::newRow("capitals are no header")
        << QByteArray("ICY 200 OK") << QList<QByteArrayList>{{"ICY-NAME", "Laut"}, {"Icy-Br", "32"}} << u""_s
        << u"64"_s;
    QTest::newRow("a leading blank stays, the later line wins")
        << QByteArray("ICY 200 OK") << QList<QByteArrayList>{{"icy-name", " Eins"}, {"icy-name", " Zwei"}}
        << u" Zwei"_s << u"64"_s;
}

void tst_OwnStation::streamHeaders()
{
    QFETCH(QByteArray, status);
    QFETCH(QList<QByteArrayList>, headers);
    QFETCH(QString, name);
    QFETCH(QString, bitRate);
    // Headers are added in row order, which is what makes "the later line wins" testable.
    Response answer = icy(status);
    for (const QByteArrayList &h : headers)
        answer.header(h.at(0), h.at(1));
    LoopbackServer server;
    server.route("/s", answer.body(mp3(3)).hold());
    QVERIFY(server.start());
    QVERIFY(start());
    QVERIFY(open());
    // The values typed before the test show what a found stream overwrites. The name is cleared
    // even when no icy-name arrives, as in the "neither" row, while a bit rate of 64 stays unless
    // icy-br replaces it.
    type(u"txtSendername"_s, u"Vorher"_s);
    type(u"txtBitrate"_s, u"64"_s);
    testFound(QString::fromLatin1(server.url("/s")));
    QCOMPARE(text(u"txtSendername"_s), name);
    QCOMPARE(text(u"txtBitrate"_s), bitRate);
    // Green background once the stream is found.
    QCOMPARE(field(u"lblStatus"_s)->backColor(), QColor(0x00, 0xC0, 0x00));
    QCOMPARE(field(u"lblStatus"_s)->foreColor(), ButtonText);
    // tmrNetRadio stops once the stream is found, but the test stream keeps playing.
    QVERIFY(!timer(u"tmrNetRadio"_s)->isActive());
    QVERIFY(audio().isActive(engine().testStreamHandle()) != audio::ActiveState::Stopped);
    // The test never touches the main window's station look.
    QCOMPARE(window().ctl<QLabel>(u"lblName"_s)->text(), u"Keine Wiedergabe"_s);
    QVERIFY(m_boxes->shown.isEmpty());
}

void tst_OwnStation::bufferThreshold_data()
{
    // 5000 bytes per 8 kbps buffer, so 3750 bytes is 75 % and 3800 bytes is 76 %. The first is not
    // enough for a test to report the stream as found; the second is.
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("found");
    // An 8 kbps stream's buffer holds 5000 bytes.
    QTest::newRow("75 % waits") << 3750 << false;
    QTest::newRow("76 % plays") << 3800 << true;
}

void tst_OwnStation::bufferThreshold()
{
    QFETCH(int, bytes);
    QFETCH(bool, found);
    LoopbackServer server;
    // The body is cut to the given bytes, so the buffer can never fill beyond that share.
    server.route("/s", icy().header("icy-br", "8").body(mp3().left(bytes)).hold());
    QVERIFY(server.start());
    QVERIFY(start());
    QVERIFY(open());
    type(u"txtSenderurl"_s, QString::fromLatin1(server.url("/s")));
    click(u"btnTesten"_s);
    if (found) {
        QTRY_COMPARE_WITH_TIMEOUT(status(), u"Sender gefunden"_s, 15000);
        QVERIFY(m_dialog->stationTested());
        QCOMPARE(text(u"txtBitrate"_s), u"8"_s);
    } else {
        // Short of the threshold, the test keeps polling with tmrNetRadio, shows the percentage
        // and stays grey.
        QTRY_COMPARE_WITH_TIMEOUT(status(), u"puffern... 75%"_s, 15000);
        QVERIFY(timer(u"tmrNetRadio"_s)->isActive());
        QVERIFY(!m_dialog->stationTested());
        QCOMPARE(field(u"lblStatus"_s)->backColor(), QColor(0x40, 0x40, 0x40));
    }
}

void tst_OwnStation::noConnection()
{
    LoopbackServer server;
    server.route("/s", icy().body(mp3(3)).hold());
    QVERIFY(server.start());
    QVERIFY(start());
    QVERIFY(open());
    // The test asks for an address the server has no route for, while "/s" stays available for the
    // retry.
    type(u"txtSenderurl"_s, QString::fromLatin1(server.url("/fehlt")));
    click(u"btnTesten"_s);
    QTRY_COMPARE_WITH_TIMEOUT(status(), u"Keine Verbindung!"_s, 15000);
    QCOMPARE(field(u"lblStatus"_s)->backColor(), QColor(0xFF, 0x00, 0x00));
    QCOMPARE(field(u"lblStatus"_s)->foreColor(), ButtonText);
    QVERIFY(!m_dialog->stationTested());
    // A failed test leaves no test stream handle.
    QCOMPARE(engine().testStreamHandle(), 0u);
    // A new test starts over in the started look.
    QTRY_VERIFY(!engine().testThreadRunning());
    testFound(QString::fromLatin1(server.url("/s")));
}

// The "typed" values are applied after the test. A one-character bit rate or name is refused.
// Changing the address after a good test makes the station count as untested again. An empty focus
// column means the focus is not checked.
void tst_OwnStation::addChecks_data()
{
    QTest::addColumn<bool>("tested");
    QTest::addColumn<QVariantMap>("typed"); // after the test
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("not tested, all filled")
        << false << QVariantMap{} << u"Hinweis|Der Sender ist nicht vorhanden bzw. wurde nicht getestet!"_s
        << QString();
    QTest::newRow("one-character bit rate")
        << true << QVariantMap{{u"txtBitrate"_s, u"9"_s}}
        << u"Fehler!|Bitte eine gültige Bitrate eingeben, mindestens 2-stellig."_s << u"txtBitrate"_s;
    QTest::newRow("one-character name") << true << QVariantMap{{u"txtSendername"_s, u"X"_s}}
                                        << u"Fehler!|Bitte den Sender-Name eingeben"_s << u"txtSendername"_s;
    QTest::newRow("address edited after its test")
        << true << QVariantMap{{u"txtSenderurl"_s, u"http://127.0.0.1:9/anders"_s}}
        << u"Hinweis|Der Sender ist nicht vorhanden bzw. wurde nicht getestet!"_s << QString();
}

void tst_OwnStation::addChecks()
{
    QFETCH(bool, tested);
    QFETCH(QVariantMap, typed);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    LoopbackServer server;
    server.route("/s", radioTest());
    QVERIFY(server.start());
    QVERIFY(start());
    // A snapshot of the free slot, to prove that a refused add leaves it as it was.
    const QVariantMap before = storedRow(8002);
    QVERIFY(open());
    if (tested) {
        testFound(QString::fromLatin1(server.url("/s")));
    } else {
        // All fields are filled by hand, so only the missing test can cause the refusal.
        type(u"txtSendername"_s, u"Radio Test"_s);
        type(u"txtSenderurl"_s, QString::fromLatin1(server.url("/s")));
        type(u"txtBitrate"_s, u"96"_s);
    }
    for (auto it = typed.cbegin(); it != typed.cend(); ++it)
        type(it.key(), it.value().toString());
    click(u"Command1"_s);
    // Exactly one box per refused add, and the dialog stays open.
    QCOMPARE(m_boxes->lines(), QStringList{message});
    QCOMPARE(m_boxes->shown.first().icon, shell::MessageIcon::Warning);
    if (!focus.isEmpty())
        QVERIFY(field(focus)->isAncestorOf(QApplication::focusWidget()));
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(storedRow(8002), before);
    QCOMPARE(listedNames(), (QStringList{u"Alpha"_s, u"Eigen"_s, u"Gamma"_s}));
}

// This traces one full add into slot 8002 and then checks the next opening.
void tst_OwnStation::addFillsTheFreeSlot()
{
    LoopbackServer server;
    server.route("/s", icy().header("icy-name", "Beta Radio").header("icy-br", "96").body(mp3(3)).hold());
    QVERIFY(server.start());
    QVERIFY(start());
    QVERIFY(open());
    QCOMPARE(text(u"lblFreierDatensatz"_s), u"8002"_s);
    const QString url = QString::fromLatin1(server.url("/s"));
    testFound(url);
    type(u"cboGenre(0)"_s, u"Rock"_s);
    // Stored as "Rock,,Pop,": the four genre fields are joined with commas, the blanks around Pop
    // are dropped, and the empty second and fourth fields keep their places.
    type(u"cboGenre(2)"_s, u" Pop "_s);
    type(u"cboFavorit"_s, u"ja"_s);
    type(u"txtBewertung"_s, u"4"_s);
    type(u"txtOrt"_s, u"Köln"_s);
    type(u"txtBeschreibung"_s, u"neu"_s);
    type(u"txtSenderLink"_s, u"http://beta.example/"_s);
    QPointer<frmAddSender> dialog = m_dialog.get();
    click(u"Command1"_s);
    QCOMPARE(m_boxes->lines(), QStringList{u"Tonvista|Der Radiosender \"Beta Radio\" wurde erfolgreich hinzugefügt."_s});
    QCOMPARE(m_boxes->shown.first().icon, shell::MessageIcon::Information);
    // The add closes the dialog and enables the main window again.
    QVERIFY(!dialog->isVisible());
    QVERIFY(window().isEnabled());

    const QVariantMap row = storedRow(8002);
    // "96" is stored as "096". Language and country left at their placeholders are stored as "?".
    // Favourite "ja" is stored as 1.
    const QVariantMap expected{{u"nr"_s, 8002},
                               {u"SenderName"_s, u"Beta Radio"_s},
                               {u"SenderUrl"_s, url},
                               {u"SenderLink"_s, u"http://beta.example/"_s},
                               {u"SenderBild"_s, u""_s},
                               {u"Bitrate"_s, u"096"_s},
                               {u"bewertung"_s, 4},
                               {u"Sprache"_s, u"?"_s},
                               {u"Land"_s, u"?"_s},
                               {u"Ort"_s, u"Köln"_s},
                               {u"Genre"_s, u"Rock,,Pop,"_s},
                               {u"beschreibung"_s, u"neu"_s},
                               {u"Favorit"_s, 1},
                               // The slot's own values stay.
                               {u"standard"_s, 0},
                               {u"Counter"_s, 0},
                               {u"zuletzt"_s, u""_s},
                               {u"Absenkung"_s, 50.0},
                               {u"extra1"_s, u"frei"_s}};
    // Only the listed fields are checked, and a mismatch reports the stored value.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(row.value(it.key()) == it.value(), qPrintable(it.key() + u": "_s + row.value(it.key()).toString()));
    // Listed at once in name order; the next opening skips its row.
    QCOMPARE(listedNames(), (QStringList{u"Alpha"_s, u"Beta Radio"_s, u"Eigen"_s, u"Gamma"_s}));
    // The next opening replaces m_dialog, so the test thread has to end first.
    QTRY_VERIFY(!engine().testThreadRunning());
    QVERIFY(open());
    // 8002 now has an address, so the next free slot is 8003.
    QCOMPARE(text(u"lblFreierDatensatz"_s), u"8003"_s);
    QVERIFY(!m_dialog->stationTested());
}

// Every slot is used: the dialog says so as it opens and again at the add,
// and writes no row at all.
void tst_OwnStation::addWithoutFreeSlotWritesNothing()
{
    LoopbackServer server;
    server.route("/s", radioTest());
    QVERIFY(server.start());
    QVERIFY(start(catalogue({fixture::station(8001, u"Eigen"_s, {{u"standard"_s, 0}})})));
    const QVariantMap before = storedRow(8001);
    QVERIFY(open());
    // The first no-slot hint comes at opening; the add shows the second one.
    QTRY_COMPARE(m_boxes->shown.size(), 1);
    testFound(QString::fromLatin1(server.url("/s")));
    click(u"Command1"_s);
    const QString noSlot = u"Hinweis|Es ist kein freier Datensatz für einen eigenen Radiosender verfügbar."_s;
    QCOMPARE(m_boxes->lines(), (QStringList{noSlot, noSlot}));
    QCOMPARE(storedRow(8001), before);
    // The 10000 shown in the dialog never becomes a row.
    QVERIFY(storedRow(10000).isEmpty());
    QCOMPARE(listedNames(), (QStringList{u"Alpha"_s, u"Eigen"_s, u"Gamma"_s}));
    QVERIFY(m_dialog->isVisible());
}

void tst_OwnStation::addWhileTheDatabaseIsHeld()
{
    LoopbackServer server;
    server.route("/s", radioTest());
    QVERIFY(server.start());
    QVERIFY(start());
    const QVariantMap before = storedRow(8002);
    QVERIFY(open());
    testFound(QString::fromLatin1(server.url("/s")));
    {
        // A second writer holds the file during the click, so the add fails. The end of this scope
        // releases the file.
        DatabaseAction other(DatabaseWay::Write);
        QVERIFY(other.open());
        click(u"Command1"_s);
    }
    QCOMPARE(m_boxes->lines(), QStringList{u"Fehler!|Der Radiosender konnte nicht hinzugefügt werden!"_s});
    QCOMPARE(m_boxes->shown.first().icon, shell::MessageIcon::Error);
    QCOMPARE(storedRow(8002), before);
    QCOMPARE(listedNames(), (QStringList{u"Alpha"_s, u"Eigen"_s, u"Gamma"_s}));
    QVERIFY(m_dialog->isVisible());
    // Once the file is free again the same add goes through.
    m_boxes->shown.clear();
    click(u"Command1"_s);
    QCOMPARE(storedRow(8002).value(u"SenderName"_s), QVariant(u"Radio Test"_s));
}

// The main stream is silent from the first test until the dialog closes,
// also between tests; then it gets the channel knob's volume again, also
// when no test ran.
void tst_OwnStation::mainStreamMutedUntilClose()
{
    LoopbackServer server;
    server.route("/main", icy().body(mp3(3)).hold());
    server.route("/s", icy().body(mp3(3)).hold());
    QVERIFY(server.start());
    QVERIFY(start());
    playMainStream(server);

    QVERIFY(open());
    // Opening alone does not mute the main stream; the first test does.
    QCOMPARE(mainVolume(), 0.37f);
    testFound(QString::fromLatin1(server.url("/s")));
    QCOMPARE(mainVolume(), 0.0f);
    const audio::StreamHandle test = engine().testStreamHandle();
    // Cancelling restores the knob's 0.37 and stops the test stream.
    click(u"MyButton1"_s);
    QVERIFY(!m_dialog->isVisible());
    QVERIFY(window().isEnabled());
    QCOMPARE(mainVolume(), 0.37f);
    QCOMPARE(audio().isActive(test), audio::ActiveState::Stopped);

    QVERIFY(open());
    // The volume is set to 0.8 directly. Closing still restores the knob's 37 %, not the volume
    // the stream had when the dialog opened.
    QVERIFY(audio().setStreamVolume(engine().streamHandle(), 0.8f));
    QVERIFY(m_dialog->close()); // its close box, no test
    QCOMPARE(mainVolume(), 0.37f);
}

// A stream that connects when its test is over is freed at once and never
// heard, and the dialog takes no word of it.
void tst_OwnStation::lateStream_data()
{
    QTest::addColumn<QString>("after");
    QTest::newRow("after the time limit") << u"limit"_s;
    QTest::newRow("after the dialog closed") << u"close"_s;
    QTest::newRow("after the address was edited") << u"edit"_s;
}

void tst_OwnStation::lateStream()
{
    QFETCH(QString, after);
    HeldStream held;
    QVERIFY(held.listen());
    QVERIFY(start());
    QVERIFY(open());
    type(u"txtSenderurl"_s, held.url());
    if (after == u"limit")
        timer(u"Timer1"_s)->setInterval(100); // the nine seconds, shortened
    click(u"btnTesten"_s);
    // The server has accepted the connection but not answered, so the test stays at "verbinde...".
    QTRY_VERIFY_WITH_TIMEOUT(held.connected(), 15000);
    QTRY_COMPARE(status(), u"verbinde..."_s);
    QPointer<frmAddSender> dialog = m_dialog.get();
    if (after == u"limit") {
        QTRY_COMPARE(status(), u"Keine Verbindung!"_s);
        QCOMPARE(field(u"lblStatus"_s)->backColor(), QColor(0xFF, 0x00, 0x00));
    } else if (after == u"close") {
        click(u"MyButton1"_s);
        QVERIFY(!dialog->isVisible());
    } else {
        type(u"txtSenderurl"_s, held.url() + u"2"_s);
    }
    // These 3800 bytes would be enough for the test to report the stream as found if it were still
    // listening.
    held.release();
    QTRY_VERIFY_WITH_TIMEOUT(!engine().testThreadRunning(), 15000);
    const audio::StreamHandle late = engine().testStreamHandle();
    // The late connection still created a stream handle, which must be freed without being played.
    QVERIFY(late != 0);
    // A position of -1 is the freed state. The next check then waits for the connection to close.
    QTRY_COMPARE(audio().filePosition(late, audio::FilePosition::Connected), -1); // freed
    QTRY_VERIFY(!held.connected());
    QVERIFY(!timer(u"tmrNetRadio"_s)->isActive());
    QVERIFY(status() != u"Sender gefunden");
    QCOMPARE(text(u"txtSendername"_s), QString());
    QVERIFY(!m_dialog->stationTested());
}

// The dialog is opened through the main window's button and cancelled. The check covers modality,
// title, the disabled owner and centring within 2 px.
void tst_OwnStation::openedModallyFromTheMainWindow()
{
    QVERIFY(start());
    QString slot;
    const OpenedLook look = openAndCancel<frmAddSender>(window().ctl<QWidget>(u"MyButton4"_s), window(),
                                                        [&](frmAddSender &dialog) {
        slot = dialog.ctl<sevText>(u"lblFreierDatensatz"_s)->text();
    });
    QVERIFY(look.modal);
    QCOMPARE(look.title, u"Eigenen Radiosender hinzufügen"_s);
    QVERIFY(!look.mainEnabled);
    QVERIFY(look.enabled);
    QVERIFY2(look.centred(), qPrintable(look.gapText()));
    QCOMPARE(slot, u"8002"_s);
    // Cancelling enables the main window again.
    QVERIFY(window().isEnabled());
    QVERIFY(m_boxes->shown.isEmpty());
}

void tst_OwnStation::webLink_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<bool>("refused");
    // "?" and an empty link open nothing and show no box. Any other text must be a web address.
    // The Browser also takes file, ftp and javascript addresses, so a refused link that was passed
    // on anyway would show up in "opened".
    QTest::newRow("none") << u"?"_s << QStringList{} << false;
    QTest::newRow("empty") << u""_s << QStringList{} << false;
    QTest::newRow("web address") << u"http://sender.example/"_s << QStringList{u"http://sender.example/"_s} << false;
    QTest::newRow("no address") << u"kein Link"_s << QStringList{} << true;
    QTest::newRow("a script") << u"javascript:alert(1)"_s << QStringList{} << true;
    QTest::newRow("a local file") << u"file:///etc/passwd"_s << QStringList{} << true;
}

void tst_OwnStation::webLink()
{
    QFETCH(QString, link);
    QFETCH(QStringList, opened);
    QFETCH(bool, refused);
    // Created before start(), so the URL handlers are in place before any click.
    Browser browser;
    QVERIFY(start());
    QVERIFY(open());
    type(u"txtSenderLink"_s, link);
    click(u"btnWeb"_s);
    QCOMPARE(browser.opened, opened);
    if (!refused) {
        QVERIFY(m_boxes->shown.isEmpty());
        return;
    }
    QCOMPARE(m_boxes->lines(), QStringList{u"Ungültiger Link!|Der Sender-Link ist ungültig!"_s});
    QCOMPARE(m_boxes->shown.first().icon, shell::MessageIcon::Warning);
    // A refused link gets the focus back with its whole text selected.
    QLineEdit *edit = field(u"txtSenderLink"_s)->lineEdit();
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(edit->selectedText(), link);
}

void tst_OwnStation::helpPage()
{
    Browser browser;
    QVERIFY(start());
    QVERIFY(open());
    // The help button opens one fixed address and shows no box.
    click(u"MyButton2"_s);
    QCOMPARE(browser.opened, QStringList{u"https://tonvista.invalid/hilfe/#1"_s});
    QVERIFY(m_boxes->shown.isEmpty());
}

QTEST_MAIN(tst_OwnStation)
#include "tst_ownstation.moc"
