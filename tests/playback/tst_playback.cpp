// The playback engine on the real main window, against loopback servers.

#include "knob/knob.h"
#include "platform/controls/mybutton.h"
#include "platform/shell/messagebox.h"
#include "player/frmmain.h"
#include "player/database.h"
#include "player/frmnetradio.h"
#include "player/playback.h"
#include "tests/db/catalogueFixture.h"
#include "tests/support/loopbackserver.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <chrono>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;
using namespace tonvista;
using testsupport::LoopbackServer;
using testsupport::Response;

namespace {

QByteArray mp3(int copies = 1)
{
    return testsupport::fixture("tone440.mp3").repeated(copies);
}

// The header block of a stream answer, as the server sends it.
Response icy(const QByteArray &status = QByteArrayLiteral("ICY 200 OK"))
{
    return Response(status).header("content-type", "audio/mpeg");
}

} // namespace

class tst_Playback : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void channelVolume_data();
    void channelVolume();
    void playbackButtons_data();
    void playbackButtons();
    void headersAndTitle_data();
    void headersAndTitle();
    void titleChangesWhilePlaying();
    void titleFloodKeepsOnlyTheNewest();
    void buffering();
    void startThreshold_data();
    void startThreshold();
    void failedOpen_data();
    void failedOpen();
    void secondPlayWhileConnecting();
    void playAgainAfterFailure_data();
    void playAgainAfterFailure();
    void streamEnds();
    void stopAndGauge();
    void soundComesOut();
    void systemProxy_data();
    void systemProxy();
    void testThread();
    void shutDownWhileConnecting();
    void playSelectedStationAndCount();

private:
    // Plays url the way the play button does after RadioPlay: waits until the
    // worker reports the open stream (tmrNetRadio on) or its failure.
    void play(const QByteArray &url, const QVariant &channelVolume = {});
    // Drives tmrNetRadio's ticks until output has started.
    void startOutput();
    [[nodiscard]] QString text(QStringView label) const;
    [[nodiscard]] QTimer *timer(QStringView name) const;

    std::unique_ptr<frmNetRadio> m_window;
    Knob *m_knob2 = nullptr;
    std::unique_ptr<PlaybackEngine> m_engine;
    QStringList m_boxes;
};

void tst_Playback::initTestCase()
{
    QVERIFY(!testsupport::fixture("tone440.mp3").isEmpty());
    // One window and one engine for all cases, as in the program.
    m_window = std::make_unique<frmNetRadio>();
    QVERIFY2(m_window->definitionError().isEmpty(), qPrintable(m_window->definitionError()));
    m_knob2 = new Knob(m_window.get());
    m_knob2->setMax(99);
    m_engine = std::make_unique<PlaybackEngine>(m_window.get());
    m_engine->setKnobs(nullptr, m_knob2);
    m_engine->connectWindow();
    QVERIFY(!m_engine->startAudio().has_value());
    // A short network time-out keeps the failure cases quick, yet leaves a
    // loaded machine (tests run in parallel) time to connect.
    m_engine->audio().setConfig(audio::ConfigOption::NetTimeout, 4000);
}

void tst_Playback::cleanupTestCase()
{
    m_engine.reset();
    m_window.reset();
}

void tst_Playback::init()
{
    m_boxes.clear();
    shell::setMessageHandler([this](const shell::MessageRequest &request) {
        m_boxes << request.title + u"|"_s + request.text;
        return shell::MessageResult::Ok;
    });
    m_knob2->setValue(50);
}

void tst_Playback::cleanup()
{
    if (m_engine) {
        QTRY_VERIFY_WITH_TIMEOUT(!m_engine->connectThreadRunning(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_engine->testThreadRunning(), 10000);
        m_engine->audio().freeStream(m_engine->streamHandle());
        m_engine->audio().freeStream(m_engine->testStreamHandle());
        QCoreApplication::processEvents();
        for (QTimer *t : m_window->findChildren<QTimer *>())
            if (t->objectName() != u"Timer2"_s)
                t->stop();
    }
    shell::setMessageHandler({});
}

QString tst_Playback::text(QStringView label) const
{
    auto *l = m_window->ctl<QLabel>(label);
    return l ? l->text() : u"<missing>"_s;
}

QTimer *tst_Playback::timer(QStringView name) const
{
    return m_window->ctl<QTimer>(name);
}

void tst_Playback::play(const QByteArray &url, const QVariant &channelVolume)
{
    int index = 0;
    m_engine->RadioPlay(QString::fromLatin1(url), index, channelVolume);
    QTRY_VERIFY_WITH_TIMEOUT(!m_engine->connectThreadRunning(), 10000);
    QCoreApplication::processEvents();
}

void tst_Playback::startOutput()
{
    QVERIFY2(timer(u"tmrNetRadio")->isActive(), qPrintable(m_boxes.join(u'\n')));
    // The ticks of tmrNetRadio, driven: each is one call of its handler.
    QTRY_VERIFY_WITH_TIMEOUT(
        (m_engine->StartBufferedStream(), !timer(u"tmrNetRadio")->isActive()), 10000);
}

void tst_Playback::channelVolume_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("knob");
    QTest::newRow("null") << QVariant(QMetaType::fromType<double>()) << 50;
    QTest::newRow("empty value") << QVariant() << 50;
    QTest::newRow("empty text") << QVariant(QString()) << 50;
    QTest::newRow("zero") << QVariant(0.0) << 0;
    QTest::newRow("75") << QVariant(75.0) << 75;
    QTest::newRow("half rounds to even, down") << QVariant(36.5) << 36;
    QTest::newRow("half rounds to even, up") << QVariant(37.5) << 38;
    QTest::newRow("numeric text") << QVariant(u"60"_s) << 60;
    QTest::newRow("no number") << QVariant(u"laut"_s) << 50;
    QTest::newRow("above the knob's range") << QVariant(250.0) << 99;
}

void tst_Playback::channelVolume()
{
    QFETCH(QVariant, stored);
    QFETCH(int, knob);
    LoopbackServer server;
    server.route("/s", icy().body(mp3()).hold());
    QVERIFY(server.start());
    m_knob2->setValue(20);
    QSignalSpy scrolls(m_knob2, &Knob::Scroll);
    play(server.url("/s"), stored);
    QCOMPARE(int(m_knob2->Value()), knob);
    QCOMPARE(text(u"lblVolChan"), QString::number(knob) + u" %"_s);
    QCOMPARE(scrolls.count(), 0);
    const std::optional<float> volume = m_engine->audio().streamVolume(m_engine->streamHandle());
    QVERIFY(volume.has_value());
    QCOMPARE(*volume, float(knob) / 100.0f);
}

void tst_Playback::playbackButtons_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::newRow("stopped look") << true;
    QTest::newRow("playing look") << false;
}

void tst_Playback::playbackButtons()
{
    QFETCH(bool, stopped);
    auto *record = m_window->ctl<MyButton>(u"btnRecord");
    auto *tmrRecord = timer(u"tmrRecord");
    record->setEnabled(!stopped);
    record->setTogglevalue(true);
    tmrRecord->start();
    m_window->show();

    m_engine->SetPlaybackButtons(stopped);

    QCOMPARE(m_window->ctl<QWidget>(u"btnStop")->isVisible(), !stopped);
    QCOMPARE(m_window->ctl<QWidget>(u"MyButton2")->isVisible(), stopped);
    QCOMPARE(record->isEnabled(), !stopped);
    QCOMPARE(record->toolTip(), u"Aufnahme starten"_s);
    QCOMPARE(record->togglevalue(), !stopped);
    QCOMPARE(tmrRecord->isActive(), !stopped);
    auto *label4 = m_window->ctl<QLabel>(u"Label4");
    QCOMPARE(label4->palette().color(QPalette::WindowText), QColor(0xE0, 0xE0, 0xE0));
    QCOMPARE(label4->font().pointSize(), 8);
}

void tst_Playback::headersAndTitle_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("bitRate");
    QTest::addColumn<QString>("genre");
    QTest::addColumn<QString>("title");

    // Each server sends one short stream and closes: output starts at once.
    QTest::newRow("icy answer")
        << QByteArray("/icy") << u"Radio X"_s << u"128 kbps"_s << u"Pop"_s << u"Artist - Song"_s;
    QTest::newRow("http answer, upper-case name is no header")
        << QByteArray("/http") << u"verbinde..."_s << u"96 kbps"_s << u"?"_s << QString();
    QTest::newRow("leading blank, title with semicolon")
        << QByteArray("/blank") << u" Radio X"_s << u"HTTP/1.1 200 OK"_s << u"?"_s << u"A;B"_s;
    QTest::newRow("through a redirect")
        << QByteArray("/moved") << u"Radio X"_s << u"128 kbps"_s << u"Pop"_s << u"Artist - Song"_s;
    QTest::newRow("through a .pls playlist")
        << QByteArray("/list.pls") << u"Radio X"_s << u"128 kbps"_s << u"Pop"_s << u"Artist - Song"_s;
    QTest::newRow("through an .m3u playlist")
        << QByteArray("/list.m3u") << u"Radio X"_s << u"128 kbps"_s << u"Pop"_s << u"Artist - Song"_s;
}

void tst_Playback::headersAndTitle()
{
    QFETCH(QByteArray, path);
    LoopbackServer server;
    QVERIFY(server.start());
    server.route("/icy", icy()
                             .header("icy-name", "Radio X")
                             .header("icy-br", "128")
                             .header("icy-genre", "Pop")
                             .header("icy-metaint", "1000")
                             .metaInterval(1000)
                             .meta("StreamTitle='Artist - Song';StreamUrl='';")
                             .body(mp3()));
    server.route("/http", Response("HTTP/1.0 200 OK")
                              .header("Content-Type", "audio/mpeg")
                              .header("ICY-NAME", "Radio X")
                              .header("icy-br", "96")
                              .body(mp3()));
    server.route("/blank", Response("HTTP/1.1 200 OK")
                               .header("Content-Type", "audio/mpeg")
                               .header("icy-name", " Radio X")
                               .header("icy-metaint", "500")
                               .metaInterval(500)
                               .meta("StreamTitle='A;B';")
                               .body(mp3()));
    server.route("/moved", Response::redirect(server.url("/icy")));
    server.route("/list.pls", Response::pls(server.url("/icy")));
    server.route("/list.m3u", Response::m3u(server.url("/icy")));

    m_window->ctl<QLabel>(u"lblGenre")->setText(u"?"_s);
    play(server.url(path));
    QVERIFY(m_engine->streamHandle() != 0);
    startOutput();

    QTEST(text(u"lblName"), "name");
    QTEST(text(u"lblBPS"), "bitRate");
    QTEST(text(u"lblGenre"), "genre");
    QTEST(text(u"lblSong"), "title");
    QVERIFY(m_window->ctl<QWidget>(u"btnStop")->isEnabled());
}

void tst_Playback::titleChangesWhilePlaying()
{
    LoopbackServer server;
    // Metadata every 400 bytes: the first title, zero-length blocks, the same
    // title again, then a new one split across writes.
    server.route("/t", icy()
                           .header("icy-metaint", "400")
                           .metaInterval(400)
                           .meta("StreamTitle='First';")
                           .body(mp3())
                           .meta("StreamTitle='First';")
                           .body(mp3())
                           .split(7, 20)
                           .meta("StreamTitle='Zweiter Titel \xfc';")
                           .body(mp3())
                           .hold());
    QVERIFY(server.start());
    play(server.url("/t"));
    startOutput();
    QTRY_COMPARE_WITH_TIMEOUT(text(u"lblSong"), u"Zweiter Titel ü"_s, 15000);
}

namespace {
// Counts the queued calls that reach an object.
class QueuedCalls : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MetaCall)
            ++count;
        return false;
    }
};
} // namespace

// A new long title in every small block: while the window thread is busy,
// what waits for it is one title, the newest, not every one of them.
void tst_Playback::titleFloodKeepsOnlyTheNewest()
{
    constexpr int Titles = 3000;
    const QByteArray last = "Titel " + QByteArray::number(Titles - 1) + " " + QByteArray(3000, 'z');
    // The buffer's worth first (128 kbps: 80000 bytes), so the flood waits
    // until output has started and the title sync is set.
    Response flood = icy().header("icy-br", "128").header("icy-metaint", "64").metaInterval(64)
                         .meta("StreamTitle='Erster';").body(mp3(3));
    for (int k = 0; k < Titles; ++k) {
        const QByteArray title = "Titel " + QByteArray::number(k) + " " + QByteArray(3000, 'z');
        flood.meta("StreamTitle='" + title + "';StreamUrl='';").body(QByteArray(64, '\x55'));
    }
    LoopbackServer server;
    server.route("/flood", flood.body(mp3()).hold());
    QVERIFY(server.start());
    play(server.url("/flood"));
    startOutput();

    // The window thread takes no event until the flood has been read.
    const audio::StreamHandle stream = m_engine->streamHandle();
    const QByteArray lastMeta = "StreamTitle='" + last + "';StreamUrl='';";
    QElapsedTimer waited;
    waited.start();
    while (m_engine->audio().tags(stream, audio::TagType::Meta) != lastMeta && waited.elapsed() < 20000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    QCOMPARE(m_engine->audio().tags(stream, audio::TagType::Meta), lastMeta);
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the last sync's post, if any

    QueuedCalls calls;
    m_engine->installEventFilter(&calls);
    QCoreApplication::processEvents();
    m_engine->removeEventFilter(&calls);
    QVERIFY2(calls.count <= 2, qPrintable(QString::number(calls.count)));
    QCOMPARE(text(u"lblSong"), QString::fromLatin1(last));
}

void tst_Playback::buffering()
{
    LoopbackServer server;
    // 2 KB/s into a buffer of five seconds at 128 kbps: it stays far below 66 %.
    server.route("/slow", icy().header("icy-br", "128").rate(2000).body(mp3(4)).hold());
    QVERIFY(server.start());
    play(server.url("/slow"));
    QVERIFY(timer(u"tmrNetRadio")->isActive());
    m_engine->StartBufferedStream();
    static const QRegularExpression pattern(u"^puffern\\.\\.\\. (\\d+)%$"_s);
    const QRegularExpressionMatch match = pattern.match(text(u"lblName"));
    QVERIFY2(match.hasMatch(), qPrintable(text(u"lblName")));
    QVERIFY(match.captured(1).toInt() <= 65);
    QVERIFY(timer(u"tmrNetRadio")->isActive());
}

void tst_Playback::startThreshold_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("plays");
    // icy-br:8 gives a buffer of 5000 bytes; the fill is rounded half to even.
    QTest::newRow("65 % waits") << 3250 << false;
    QTest::newRow("65.48 % is 65 %: waits") << 3274 << false;
    QTest::newRow("65.5 % is 66 %: plays") << 3275 << true;
    QTest::newRow("66 % plays") << 3300 << true;
}

// Output starts above 65 % while the server is still connected.
void tst_Playback::startThreshold()
{
    QFETCH(int, bytes);
    QFETCH(bool, plays);
    LoopbackServer server;
    server.route("/s", icy().header("icy-name", "Schwelle").header("icy-br", "8").body(mp3().left(bytes)).hold());
    QVERIFY(server.start());
    play(server.url("/s"));
    const audio::StreamHandle stream = m_engine->streamHandle();
    QCOMPARE(m_engine->audio().filePosition(stream, audio::FilePosition::BufferLength), 5000);
    QTRY_COMPARE(m_engine->audio().filePosition(stream, audio::FilePosition::Buffered), bytes);
    QVERIFY(timer(u"tmrNetRadio")->isActive());
    m_engine->StartBufferedStream();
    QCOMPARE(timer(u"tmrNetRadio")->isActive(), !plays);
    QCOMPARE(text(u"lblName"), plays ? u"Schwelle"_s : u"puffern... 65%"_s);
    QCOMPARE(m_engine->audio().isActive(stream) != audio::ActiveState::Stopped, plays);
}

void tst_Playback::failedOpen_data()
{
    QTest::addColumn<QByteArray>("what");
    QTest::addColumn<int>("code");
    QTest::newRow("connection refused") << QByteArray("refused") << int(audio::ErrorCode::Connect);
    QTest::newRow("404") << QByteArray("404") << int(audio::ErrorCode::HttpStatus);
}

void tst_Playback::failedOpen()
{
    QFETCH(QByteArray, what);
    QFETCH(int, code);
    LoopbackServer server;
    QVERIFY(server.start());
    QByteArray url = server.url("/nothing-here");
    if (what == "refused") {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        url = "http://127.0.0.1:" + QByteArray::number(closed.serverPort()) + "/";
        closed.close();
    }

    bool busyWhileShown = false;
    bool playDisabledWhileShown = false;
    int beepsWhileShown = 0;
    bool rightBox = false;
    QSignalSpy beeps(m_engine.get(), &PlaybackEngine::busyBeep);
    shell::setMessageHandler([&](const shell::MessageRequest &request) {
        m_boxes << request.title + u"|"_s + request.text;
        busyWhileShown = m_engine->connectThreadRunning();
        playDisabledWhileShown = !m_window->ctl<QWidget>(u"MyButton2")->isEnabled();
        int index = 0;
        m_engine->RadioPlay(u"http://127.0.0.1:9/"_s, index, {});
        beepsWhileShown = int(beeps.count());
        rightBox = request.icon == shell::MessageIcon::Warning && request.owner == m_window.get();
        return shell::MessageResult::Ok;
    });

    play(url);
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first(),
             u"Error|Momentan kann keine Verbindung mit diesem Sender aufgebaut werden!\r\n\r\n"
             u"error code: "_s + QString::number(code));
    QVERIFY(rightBox);
    QVERIFY(busyWhileShown);
    QVERIFY(playDisabledWhileShown);
    QCOMPARE(beepsWhileShown, 1);
    QCOMPARE(m_engine->streamHandle(), 0u);
    QCOMPARE(text(u"lblName"), u"Keine Wiedergabe möglich!"_s);
    QVERIFY(m_window->ctl<QWidget>(u"MyButton2")->isEnabled());
    QVERIFY(m_window->ctl<QWidget>(u"btnStop")->isEnabled());
    QVERIFY(!m_window->ctl<QWidget>(u"btnRecord")->isEnabled());
    QVERIFY(!timer(u"tmrNetRadio")->isActive());
}

void tst_Playback::secondPlayWhileConnecting()
{
    // A server that takes the connection and never answers keeps the worker
    // connecting until the network time-out.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const QString url = u"http://127.0.0.1:%1/"_s.arg(silent.serverPort());

    QSignalSpy beeps(m_engine.get(), &PlaybackEngine::busyBeep);
    int index = 0;
    m_engine->RadioPlay(url, index, 30.0);
    QVERIFY(m_engine->connectThreadRunning());
    m_engine->setPlayedStationNr(u"11"_s);
    m_engine->RadioPlay(url, index, 70.0);
    QCOMPARE(beeps.count(), 1);
    QCOMPARE(int(m_knob2->Value()), 70);
    QCOMPARE(text(u"lblVolChan"), u"70 %"_s);
    QVERIFY(!m_window->ctl<QWidget>(u"MyButton2")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!m_engine->connectThreadRunning(), 10000);
    QCOMPARE(m_boxes.size(), 1); // the time-out's error box
    QVERIFY(m_boxes.first().endsWith(u"error code: "_s + QString::number(int(audio::ErrorCode::Timeout))));
}

void tst_Playback::playAgainAfterFailure_data()
{
    QTest::addColumn<QByteArray>("what");
    QTest::addColumn<int>("code");
    QTest::newRow("dead host") << QByteArray("refused") << int(audio::ErrorCode::Connect);
    QTest::newRow("silent server") << QByteArray("silent") << int(audio::ErrorCode::Timeout);
    QTest::newRow("404") << QByteArray("404") << int(audio::ErrorCode::HttpStatus);
}

// Tried as a new user would: every press of play after a failure connects
// anew and reports anew; then another station plays.
void tst_Playback::playAgainAfterFailure()
{
    QFETCH(QByteArray, what);
    QFETCH(int, code);
    LoopbackServer server;
    server.route("/silent", Response("").hold());
    // Enough audio to pass the start rule, so output starts while the server
    // still sends and nothing but the test ends the stream.
    server.route("/ok", icy().header("icy-name", "Geht").body(mp3().repeated(4)).hold());
    QVERIFY(server.start());
    QByteArray url = server.url("/missing");
    if (what == "silent")
        url = server.url("/silent");
    if (what == "refused") {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        url = "http://127.0.0.1:" + QByteArray::number(closed.serverPort()) + "/";
        closed.close();
    }
    m_engine->audio().setConfig(audio::ConfigOption::NetTimeout, 1500);
    const QString box = u"Error|Momentan kann keine Verbindung mit diesem Sender aufgebaut werden!\r\n\r\n"
                        u"error code: "_s + QString::number(code);
    for (int attempt = 1; attempt <= 3; ++attempt) {
        m_window->ctl<QLabel>(u"lblName")->setText(QString());
        play(url);
        QCOMPARE(m_boxes.size(), attempt);
        QCOMPARE(m_boxes.last(), box);
        QCOMPARE(text(u"lblName"), u"Keine Wiedergabe möglich!"_s);
        QVERIFY(m_window->ctl<QWidget>(u"MyButton2")->isEnabled());
    }
    if (what != "refused")
        QCOMPARE(server.requests().size(), 3);
    m_engine->audio().setConfig(audio::ConfigOption::NetTimeout, 4000);
    play(server.url("/ok"));
    QCOMPARE(m_boxes.size(), 3);
    QVERIFY(m_engine->streamHandle() != 0);
    startOutput();
    QCOMPARE(text(u"lblName"), u"Geht"_s);
}

void tst_Playback::streamEnds()
{
    LoopbackServer server;
    server.route("/short", icy().header("icy-name", "Kurz").body(mp3()));
    QVERIFY(server.start());
    play(server.url("/short"));
    startOutput();
    QCOMPARE(text(u"lblName"), u"Kurz"_s);
    QTRY_COMPARE_WITH_TIMEOUT(text(u"lblName"), u"Keine Wiedergabe"_s, 15000);
    QCOMPARE(text(u"lblBPS"), QString());
    QCOMPARE(text(u"lblSong"), QString());
    QVERIFY(!m_window->ctl<QWidget>(u"btnRecord")->isEnabled());
    // The ended stream is gone: the gauge reads both positions' error value.
    m_engine->ShowBufferFill();
    QCOMPARE(m_window->ctl<QProgressBar>(u"ProgressBar1")->value(), 100);
    QCOMPARE(text(u"lblProgress"), u"100%"_s);
}

void tst_Playback::stopAndGauge()
{
    LoopbackServer server;
    server.route("/s", icy().header("icy-br", "128").body(mp3(2)).hold());
    QVERIFY(server.start());
    play(server.url("/s"));
    m_engine->ShowBufferFill();
    const int fill = m_window->ctl<QProgressBar>(u"ProgressBar1")->value();
    QVERIFY(fill > 0 && fill <= 100);
    QCOMPARE(text(u"lblProgress"), QString::number(fill) + u"%"_s);

    startOutput();
    const QString name = text(u"lblName");
    m_engine->StopPlayback();
    QCOMPARE(m_engine->audio().isActive(m_engine->streamHandle()), audio::ActiveState::Stopped);
    QVERIFY(!m_window->ctl<QWidget>(u"btnRecord")->isEnabled());
    QCOMPARE(text(u"lblName"), name); // labels stay as they were
    m_engine->StopPlayback(); // again, on the freed stream: nothing happens
}

void tst_Playback::soundComesOut()
{
    LoopbackServer server;
    server.route("/s", icy().body(mp3(3)).hold());
    QVERIFY(server.start());
    play(server.url("/s"));
    startOutput();
    QTRY_VERIFY_WITH_TIMEOUT(m_engine->audio().level(m_engine->streamHandle()) > 0, 10000);
}

void tst_Playback::systemProxy_data()
{
    QTest::addColumn<bool>("direct");
    QTest::newRow("the system's proxy, as the program starts") << false;
    QTest::newRow("direct connection") << true;
}

// With an empty proxy box the streams go through the proxy the system
// names (http_proxy); a direct connection ignores it.
void tst_Playback::systemProxy()
{
    QFETCH(bool, direct);
    LoopbackServer origin;
    LoopbackServer proxy;
    QVERIFY(origin.start());
    QVERIFY(proxy.start());
    const Response answer = icy().header("icy-name", "Radio X").body(mp3()).hold();
    origin.route("/radio", answer);
    proxy.route(origin.url("/radio"), answer);
    qputenv("http_proxy", "http://127.0.0.1:" + QByteArray::number(proxy.port()));
    m_engine->setDirectConnection(direct);
    play(origin.url("/radio"));
    qunsetenv("http_proxy");
    m_engine->setDirectConnection(false);
    QVERIFY(m_engine->streamHandle() != 0);
    QCOMPARE(proxy.requests().size(), direct ? 0 : 1);
    QCOMPARE(origin.requests().size(), direct ? 1 : 0);
}

void tst_Playback::testThread()
{
    LoopbackServer server;
    server.route("/ok", icy().body(mp3()).hold());
    QVERIFY(server.start());

    QObject dialog;
    QStringList steps;
    auto view = [&] {
        TestConnectView v;
        v.owner = &dialog;
        v.stopTimer = [&] { steps << u"stop"_s; };
        v.showConnecting = [&] { steps << u"verbinde..."_s; };
        v.startTimer = [&] { steps << u"start"_s; };
        v.showNoConnection = [&] { steps << u"Keine Verbindung!"_s; };
        return v;
    };

    QSignalSpy beeps(m_engine.get(), &PlaybackEngine::busyBeep);
    const audio::StreamHandle mainStream = m_engine->streamHandle();
    QVERIFY(m_engine->StartTestThread(QString::fromLatin1(server.url("/ok")), view()));
    QVERIFY(!m_engine->StartTestThread(QString::fromLatin1(server.url("/ok")), view()));
    QCOMPARE(beeps.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(steps, (QStringList{u"stop"_s, u"verbinde..."_s, u"start"_s}), 10000);
    const audio::StreamHandle test = m_engine->testStreamHandle();
    QVERIFY(test != 0);
    QCOMPARE(m_engine->audio().streamVolume(test).value_or(-1), 1.0f);
    QCOMPARE(m_engine->streamHandle(), mainStream); // the main stream is not touched

    steps.clear();
    QTRY_VERIFY(!m_engine->testThreadRunning());
    QVERIFY(m_engine->StartTestThread(QString::fromLatin1(server.url("/missing")), view()));
    QTRY_COMPARE_WITH_TIMEOUT(steps, (QStringList{u"stop"_s, u"verbinde..."_s, u"Keine Verbindung!"_s}), 10000);
    QCOMPARE(m_engine->testStreamHandle(), 0u);
    QCOMPARE(m_engine->audio().isActive(test), audio::ActiveState::Stopped); // freed before
}

void tst_Playback::shutDownWhileConnecting()
{
    // An engine of its own, shut down while its worker still connects.
    frmNetRadio window;
    auto engine = std::make_unique<PlaybackEngine>(&window);
    QVERIFY(!engine->startAudio().has_value());
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    int index = 0;
    engine->RadioPlay(u"http://127.0.0.1:%1/"_s.arg(silent.serverPort()), index, {});
    QVERIFY(engine->connectThreadRunning());
    QVERIFY(silent.waitForNewConnection(5000));
    QTRY_COMPARE(window.ctl<QLabel>(u"lblName")->text(), u"verbinde..."_s);
    engine.reset(); // frees the audio engine while the worker connects
    QCoreApplication::processEvents();
    QVERIFY(m_boxes.isEmpty()); // its late failure is dropped
    QCOMPARE(window.ctl<QLabel>(u"lblName")->text(), u"verbinde..."_s);
}

void tst_Playback::playSelectedStationAndCount()
{
    // Station 11 never answers, so its connect still runs when 12 is played.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.tvl"_s);
    fixture::makeCatalogue(path, {
        fixture::station(11, u"Elf"_s, {{u"SenderUrl"_s, u"http://127.0.0.1:%1/"_s.arg(silent.serverPort())},
                                        {u"Absenkung"_s, 30.0}, {u"Counter"_s, 4}}),
        fixture::station(12, u"Zwölf"_s, {{u"Ort"_s, u"Bonn"_s}, {u"Absenkung"_s, 75.0},
                                          {u"SenderLink"_s, u"http://zwoelf.invalid/"_s},
                                          {u"Counter"_s, QVariant()}}),
    });
    setDatabasePath(path);
    auto *list = m_window->ctl<QTreeView>(u"ListView1");
    QStandardItemModel rows;
    list->setModel(&rows);

    ReadStationRecord(11);
    m_engine->PlaySelectedStation(); // an empty list: nothing happens
    QVERIFY(!m_engine->connectThreadRunning());

    rows.appendRow({new QStandardItem(u"a"_s)});
    rows.appendRow({new QStandardItem(u"b"_s)});
    auto *preset = m_window->ctl<MyButton>(u"btnMemo(3)");
    preset->setTogglevalue(true);
    preset->setForecolor(QColor(0xFF, 0xFF, 0x00));
    QSignalSpy beeps(m_engine.get(), &PlaybackEngine::busyBeep);

    m_engine->PlaySelectedStation();
    QVERIFY(m_engine->connectThreadRunning());
    QCOMPARE(int(m_knob2->Value()), 30);
    ReadStationRecord(12);
    m_engine->PlaySelectedStation();
    QCOMPARE(beeps.count(), 1);
    // The second station's steps run although only the first one connects.
    QCOMPARE(int(m_knob2->Value()), 75);
    QCOMPARE(text(u"lblOrt"), u"Bonn"_s);
    QCOMPARE(m_window->ctl<MyButton>(u"btnWeb")->tag(), u"http://zwoelf.invalid/"_s);
    QCOMPARE(m_engine->playedStationNr(), u"12"_s);
    QVERIFY(!preset->togglevalue());
    QCOMPARE(preset->forecolor(), QColor(0xFF, 0xFF, 0xFF));
    QVERIFY(timer(u"tmrChart")->isActive());
    QCOMPARE(timer(u"tmrChart")->interval(), 60000);
    QVERIFY(timer(u"tmrProgress")->isActive());
    QVERIFY(m_window->ctl<QWidget>(u"btnRecord")->isEnabled());

    // A minute later: tmrChart's one tick counts the second station.
    m_engine->CountPlay();
    QVERIFY(!timer(u"tmrChart")->isActive());
    db::Database database;
    QVERIFY(database.open(path, db::Sharing::Shared, db::Access::ReadOnly));
    db::Recordset row;
    QVERIFY(row.open(database, u"SELECT nr, Counter, zuletzt FROM liste ORDER BY nr"_s,
                     db::RecordsetKind::Snapshot));
    QCOMPARE(row.value(u"Counter")->toInt(), 4); // 11 is not counted
    QCOMPARE(row.value(u"zuletzt")->toString(), QString());
    QVERIFY(row.moveNext());
    QVERIFY(row.value(u"Counter")->isNull()); // a Null count stays Null
    static const QRegularExpression stamp(u"^\\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2}$"_s);
    QVERIFY(stamp.match(row.value(u"zuletzt")->toString()).hasMatch());
    row.close();
    database.close();
    list->setModel(nullptr);
}

QTEST_MAIN(tst_Playback)
#include "tst_playback.moc"
