// The playback engine alone, without a window, against loopback servers:
// what it tells and in which order, and what it asks of the window.

#include "engine/database.h"
#include "engine/playback.h"
#include "engine/recording.h"
#include "tests/db/catalogueFixture.h"
#include "tests/playback/engineobserver.h"
#include "tests/support/loopbackserver.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;
using namespace tonvista;
using testsupport::EngineObserver;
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

QString box(int code)
{
    return u"failed "_s + QString::number(code);
}

// The log without the buffer's fill, which depends on how fast the bytes come.
QStringList withoutFill(const QStringList &log)
{
    QStringList kept;
    for (const QString &entry : log) {
        if (!entry.startsWith(u"buffering "_s))
            kept << entry;
    }
    return kept;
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
    void stepsOfAPlay();
    void playbackLook_data();
    void playbackLook();
    void headersAndTitle_data();
    void headersAndTitle();
    void titleChangesWhilePlaying();
    void titleFloodKeepsOnlyTheNewest();
    void buffering();
    void startThreshold_data();
    void startThreshold();
    void closedBeforeFullStarts();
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
    void countPlay();

private:
    // Plays url as RadioPlay does and waits until the worker has reported
    // the open stream or its failure.
    void play(const QByteArray &url, const QVariant &channelVolume = {});
    // Waits until output has started.
    void waitForOutput();

    std::unique_ptr<PlaybackEngine> m_engine;
    std::unique_ptr<EngineObserver> m_seen;
};

void tst_Playback::initTestCase()
{
    QVERIFY(!testsupport::fixture("tone440.mp3").isEmpty());
    m_engine = std::make_unique<PlaybackEngine>();
    m_seen = std::make_unique<EngineObserver>(*m_engine);
    QVERIFY(!m_engine->startAudio().has_value());
    // A short network time-out keeps the failure cases quick, yet leaves a
    // loaded machine (tests run in parallel) time to connect.
    m_engine->audio().setConfig(audio::ConfigOption::NetTimeout, 4000);
}

void tst_Playback::cleanupTestCase()
{
    m_seen.reset();
    m_engine.reset();
}

void tst_Playback::init()
{
    m_seen->clear();
    m_seen->onFailed = {};
}

void tst_Playback::cleanup()
{
    QTRY_VERIFY_WITH_TIMEOUT(!m_engine->connectThreadRunning(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_engine->testThreadRunning(), 10000);
    m_engine->StopPlayback();
    m_engine->audio().freeStream(m_engine->testStreamHandle());
    QCoreApplication::processEvents();
}

void tst_Playback::play(const QByteArray &url, const QVariant &channelVolume)
{
    int index = 0;
    m_engine->RadioPlay(QString::fromLatin1(url), index, channelVolume);
    QTRY_VERIFY_WITH_TIMEOUT(!m_engine->connectThreadRunning(), 10000);
    QCoreApplication::processEvents();
}

void tst_Playback::waitForOutput()
{
    // A short stream may have played out already: what counts is its start.
    QTRY_VERIFY_WITH_TIMEOUT(m_seen->saw(u"started"_s), 10000);
}

void tst_Playback::channelVolume_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<int>("knob");
    QTest::newRow("null") << QVariant(QMetaType::fromType<double>()) << QStringList{u"knob 50"_s} << 50;
    QTest::newRow("empty value") << QVariant() << QStringList{u"knob 50"_s} << 50;
    QTest::newRow("empty text") << QVariant(QString()) << QStringList{u"knob 50"_s} << 50;
    QTest::newRow("zero") << QVariant(0.0) << QStringList{u"knob 50"_s, u"knob 0"_s} << 0;
    QTest::newRow("75") << QVariant(75.0) << QStringList{u"knob 50"_s, u"knob 75"_s} << 75;
    QTest::newRow("half rounds to even, down") << QVariant(36.5) << QStringList{u"knob 50"_s, u"knob 36"_s} << 36;
    QTest::newRow("half rounds to even, up") << QVariant(37.5) << QStringList{u"knob 50"_s, u"knob 38"_s} << 38;
    QTest::newRow("numeric text") << QVariant(u"60"_s) << QStringList{u"knob 50"_s, u"knob 60"_s} << 60;
    QTest::newRow("no number") << QVariant(u"laut"_s) << QStringList{u"knob 50"_s} << 50;
    QTest::newRow("above the knob's range") << QVariant(250.0) << QStringList{u"knob 50"_s, u"knob 250"_s} << 99;
}

// The knob is asked for 50, then for the station's value; what it shows is
// the label's and the stream's volume.
void tst_Playback::channelVolume()
{
    QFETCH(QVariant, stored);
    QFETCH(QStringList, asked);
    QFETCH(int, knob);
    LoopbackServer server;
    server.route("/s", icy().body(mp3()).hold());
    QVERIFY(server.start());
    m_engine->setChannelKnob(20);
    play(server.url("/s"), stored);
    QStringList knobs = m_seen->log.filter(QRegularExpression(u"^knob "_s));
    QCOMPARE(knobs, asked);
    QVERIFY(m_seen->saw(u"shown "_s + QString::number(knob)));
    QCOMPARE(m_engine->channelKnob(), knob);
    const std::optional<float> volume = m_engine->audio().streamVolume(m_engine->streamHandle());
    QVERIFY(volume.has_value());
    QCOMPARE(*volume, float(knob) / 100.0f);
}

// The steps of a play as the window sees them, in their order.
void tst_Playback::stepsOfAPlay()
{
    LoopbackServer server;
    server.route("/s", icy().header("icy-name", "Radio X").header("icy-metaint", "1000").metaInterval(1000)
                           .meta("StreamTitle='Artist - Song';").body(mp3(3)).hold());
    QVERIFY(server.start());
    play(server.url("/s"), 75.0);
    waitForOutput();
    QCOMPARE(withoutFill(m_seen->log), (QStringList{u"knob 50"_s, u"controls off"_s, u"knob 75"_s, u"shown 75"_s, u"connecting"_s,
                                       u"status ICY 200 OK"_s, u"controls on"_s, u"look playing"_s, u"started"_s,
                                       u"title Artist - Song"_s, u"playing on"_s}));
}

void tst_Playback::playbackLook_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::newRow("stopped look") << true;
    QTest::newRow("playing look") << false;
}

// The stopped look ends recording; the playing look leaves it as it is.
void tst_Playback::playbackLook()
{
    QFETCH(bool, stopped);
    Recording::instance().setRecordRequested(true);
    m_engine->SetPlaybackButtons(stopped);
    QCOMPARE(m_seen->log, QStringList{stopped ? u"look stopped"_s : u"look playing"_s});
    QCOMPARE(Recording::instance().recordRequested(), !stopped);
    Recording::instance().setRecordRequested(false);
}

void tst_Playback::headersAndTitle_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QStringList>("labels"); // name, bit rate, genre; "-" when the header is missing
    QTest::addColumn<QString>("title");

    QTest::newRow("icy answer")
        << QByteArray("/icy") << QStringList{u"Radio X"_s, u"128"_s, u"Pop"_s} << u"Artist - Song"_s;
    QTest::newRow("http answer, upper-case name is no header")
        << QByteArray("/http") << QStringList{u"-"_s, u"96"_s, u"-"_s} << QString();
    QTest::newRow("leading blank, title with semicolon")
        << QByteArray("/blank") << QStringList{u" Radio X"_s, u"-"_s, u"-"_s} << u"A;B"_s;
    QTest::newRow("through a redirect")
        << QByteArray("/moved") << QStringList{u"Radio X"_s, u"128"_s, u"Pop"_s} << u"Artist - Song"_s;
    QTest::newRow("through a .pls playlist")
        << QByteArray("/list.pls") << QStringList{u"Radio X"_s, u"128"_s, u"Pop"_s} << u"Artist - Song"_s;
    QTest::newRow("through an .m3u playlist")
        << QByteArray("/list.m3u") << QStringList{u"Radio X"_s, u"128"_s, u"Pop"_s} << u"Artist - Song"_s;
}

void tst_Playback::headersAndTitle()
{
    QFETCH(QByteArray, path);
    QFETCH(QStringList, labels);
    QFETCH(QString, title);
    LoopbackServer server;
    QVERIFY(server.start());
    // Each server sends one short stream and closes: output starts at once.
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

    play(server.url(path));
    QVERIFY(m_engine->streamHandle() != 0);
    waitForOutput();
    QVERIFY(m_seen->headers.has_value());
    const auto shown = [](const std::optional<QString> &v) { return v ? *v : u"-"_s; };
    QCOMPARE((QStringList{shown(m_seen->headers->name), shown(m_seen->headers->bitRate), shown(m_seen->headers->genre)}),
             labels);
    QCOMPARE(m_seen->title.value_or(QString()), title);
    QCOMPARE(m_seen->title.has_value(), !title.isEmpty());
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
    waitForOutput();
    QTRY_COMPARE_WITH_TIMEOUT(m_seen->title.value_or(QString()), u"Zweiter Titel ü"_s, 15000);
    QCOMPARE(m_seen->count(u"title First"_s), 1);
}

// A new long title in every small block: while the window thread is busy,
// what waits for it is one title, the newest, not every one of them.
void tst_Playback::titleFloodKeepsOnlyTheNewest()
{
    // Enough that a call queued per title would show; few enough that the
    // sanitizer build reads them within the bounds beside a full machine.
    constexpr int Titles = 1000;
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
    waitForOutput();

    // The window thread takes no event until the stream has read the flood.
    const audio::StreamHandle stream = m_engine->streamHandle();
    const QByteArray lastMeta = "StreamTitle='" + last + "';StreamUrl='';";
    QElapsedTimer waited;
    waited.start();
    while (m_engine->audio().tags(stream, audio::TagType::Meta) != lastMeta && waited.elapsed() < 120000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    QCOMPARE(m_engine->audio().tags(stream, audio::TagType::Meta), lastMeta);

    // What waited meanwhile: one title and one buffer fill at most.
    QueuedCalls calls;
    m_engine->installEventFilter(&calls);
    QCoreApplication::processEvents();
    m_engine->removeEventFilter(&calls);
    QVERIFY2(calls.count <= 2, qPrintable(QString::number(calls.count)));
    // The metadata syncs may lag behind the stream on a busy machine; the
    // newest title is shown once they have caught up, however late.
    QTRY_COMPARE_WITH_TIMEOUT(m_seen->title.value_or(QString()), QString::fromLatin1(last), 120000);
}

void tst_Playback::buffering()
{
    LoopbackServer server;
    // 20000 bytes into a buffer of five seconds at 128 kbps (80000), then
    // nothing more while the server stays connected.
    server.route("/slow", icy().header("icy-br", "128").body(mp3(4).left(20000)).hold());
    QVERIFY(server.start());
    play(server.url("/slow"));
    QTRY_COMPARE(m_seen->lastBuffering, 25);
    QVERIFY(!m_seen->saw(u"started"_s));
    QVERIFY(!m_engine->isPlaying());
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
    if (plays) {
        waitForOutput();
        QCOMPARE(m_seen->headers->name.value_or(QString()), u"Schwelle"_s);
    } else {
        // The last fill the engine tells is the whole body: nothing more comes.
        QTRY_COMPARE(m_seen->lastBuffering, 65);
        QCOMPARE(m_engine->audio().filePosition(stream, audio::FilePosition::Buffered), bytes);
        QCoreApplication::processEvents();
        QVERIFY(!m_seen->saw(u"started"_s));
        QVERIFY(!m_engine->isPlaying());
    }
}

// A server that closes before the buffer passes 65 %: output starts then.
void tst_Playback::closedBeforeFullStarts()
{
    LoopbackServer server;
    server.route("/s", icy().header("icy-br", "128").body(mp3()));
    QVERIFY(server.start());
    play(server.url("/s"));
    waitForOutput();
    // 32600 bytes of a buffer of 80000: the start came from the close.
    QVERIFY(m_seen->lastBuffering <= 41);
}

void tst_Playback::failedOpen_data()
{
    QTest::addColumn<QByteArray>("what");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("detail");
    QTest::newRow("connection refused") << QByteArray("refused") << int(audio::ErrorCode::Connect) << u"connect"_s;
    QTest::newRow("404") << QByteArray("404") << int(audio::ErrorCode::HttpStatus) << u"404 Not Found"_s;
}

void tst_Playback::failedOpen()
{
    QFETCH(QByteArray, what);
    QFETCH(int, code);
    QFETCH(QString, detail);
    LoopbackServer server;
    QVERIFY(server.start());
    QByteArray url = server.url("/nothing-here");
    if (what == "refused") {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        url = "http://127.0.0.1:" + QByteArray::number(closed.serverPort()) + "/";
        closed.close();
    }

    // While the box is open: the worker runs, a play only beeps.
    bool busyWhileShown = false;
    QStringList logWhileShown;
    m_seen->onFailed = [&](int) {
        busyWhileShown = m_engine->connectThreadRunning();
        int index = 0;
        m_engine->RadioPlay(u"http://127.0.0.1:9/"_s, index, {});
        logWhileShown = m_seen->log;
        m_engine->connectErrorClosed();
    };

    play(url);
    QVERIFY(busyWhileShown);
    QCOMPARE(logWhileShown, (QStringList{u"knob 50"_s, u"controls off"_s, u"shown 50"_s, u"connecting"_s, box(code),
                                         u"knob 50"_s, u"controls off"_s, u"shown 50"_s, u"beep"_s}));
    QCOMPARE(m_seen->log.mid(logWhileShown.size()), (QStringList{u"controls on"_s, u"look stopped"_s}));
    QVERIFY2(m_seen->failureDetail.contains(detail, Qt::CaseInsensitive), qPrintable(m_seen->failureDetail));
    QCOMPARE(m_engine->streamHandle(), 0u);
    QVERIFY(!m_engine->isPlaying());
}

void tst_Playback::secondPlayWhileConnecting()
{
    // A server that takes the connection and never answers keeps the worker
    // connecting until the network time-out.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const QString url = u"http://127.0.0.1:%1/"_s.arg(silent.serverPort());

    int index = 0;
    m_engine->RadioPlay(url, index, 30.0);
    QVERIFY(m_engine->connectThreadRunning());
    m_seen->clear();
    m_engine->RadioPlay(url, index, 70.0);
    QCOMPARE(m_seen->log, (QStringList{u"knob 50"_s, u"controls off"_s, u"knob 70"_s, u"shown 70"_s, u"beep"_s}));
    QCOMPARE(m_engine->channelKnob(), 70);
    QTRY_VERIFY_WITH_TIMEOUT(!m_engine->connectThreadRunning(), 10000);
    QCOMPARE(m_seen->count(box(int(audio::ErrorCode::Timeout))), 1);
}

void tst_Playback::playAgainAfterFailure_data()
{
    QTest::addColumn<QByteArray>("what");
    QTest::addColumn<int>("code");
    QTest::newRow("dead host") << QByteArray("refused") << int(audio::ErrorCode::Connect);
    QTest::newRow("silent server") << QByteArray("silent") << int(audio::ErrorCode::Timeout);
    QTest::newRow("404") << QByteArray("404") << int(audio::ErrorCode::HttpStatus);
}

// Tried as a new user would: every play after a failure connects anew and
// reports anew; then another station plays.
void tst_Playback::playAgainAfterFailure()
{
    QFETCH(QByteArray, what);
    QFETCH(int, code);
    LoopbackServer server;
    server.route("/silent", Response("").hold());
    // Enough audio to pass the start rule, so output starts while the server
    // still sends and nothing but the test ends the stream.
    server.route("/ok", icy().header("icy-name", "Geht").body(mp3(4)).hold());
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
    for (int attempt = 1; attempt <= 3; ++attempt) {
        play(url);
        QCOMPARE(m_seen->count(u"connecting"_s), attempt);
        QCOMPARE(m_seen->count(box(code)), attempt);
        QCOMPARE(m_seen->log.last(), u"look stopped"_s);
    }
    if (what != "refused")
        QCOMPARE(server.requests().size(), 3);
    m_engine->audio().setConfig(audio::ConfigOption::NetTimeout, 4000);
    play(server.url("/ok"));
    waitForOutput();
    QCOMPARE(m_seen->headers->name.value_or(QString()), u"Geht"_s);
    QCOMPARE(m_seen->count(box(code)), 3);
}

void tst_Playback::streamEnds()
{
    LoopbackServer server;
    server.route("/short", icy().header("icy-name", "Kurz").body(mp3()));
    QVERIFY(server.start());
    play(server.url("/short"));
    waitForOutput();
    QTRY_VERIFY_WITH_TIMEOUT(m_seen->saw(u"ended"_s), 15000);
    QCOMPARE(m_seen->log.mid(m_seen->log.indexOf(u"ended"_s) - 1),
             (QStringList{u"playing off"_s, u"ended"_s, u"look stopped"_s}));
    // The ended stream is gone: the gauge reads both positions' error value.
    QCOMPARE(m_engine->bufferFill(), 100);
}

void tst_Playback::stopAndGauge()
{
    LoopbackServer server;
    // icy-br:8 gives a buffer of 5000 bytes; 2500 of them are half.
    server.route("/s", icy().header("icy-br", "8").body(mp3().left(2500)).hold());
    QVERIFY(server.start());
    play(server.url("/s"));
    QTRY_COMPARE(m_engine->bufferFill(), 50);

    m_seen->clear();
    m_engine->StopPlayback();
    QCOMPARE(m_engine->audio().isActive(m_engine->streamHandle()), audio::ActiveState::Stopped);
    QCOMPARE(m_seen->log, QStringList{u"look stopped"_s}); // labels stay as they were
    m_engine->StopPlayback(); // again, on the freed stream: nothing else happens
    QCOMPARE(m_seen->log, (QStringList{u"look stopped"_s, u"look stopped"_s}));
    QCoreApplication::processEvents();
    QVERIFY(!m_seen->saw(u"started"_s));
}

void tst_Playback::soundComesOut()
{
    LoopbackServer server;
    server.route("/s", icy().body(mp3(3)).hold());
    QVERIFY(server.start());
    play(server.url("/s"));
    waitForOutput();
    QTRY_VERIFY_WITH_TIMEOUT(m_engine->audio().level(m_engine->streamHandle()) > 0, 10000);
    m_engine->StopPlayback();
    QCOMPARE(m_seen->log.last(2), (QStringList{u"playing off"_s, u"look stopped"_s}));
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
    QCOMPARE(m_seen->count(u"connecting"_s), 1);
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

    const audio::StreamHandle mainStream = m_engine->streamHandle();
    QVERIFY(m_engine->StartTestThread(QString::fromLatin1(server.url("/ok")), view()));
    QVERIFY(!m_engine->StartTestThread(QString::fromLatin1(server.url("/ok")), view()));
    QCOMPARE(m_seen->log, QStringList{u"beep"_s});
    QTRY_COMPARE_WITH_TIMEOUT(steps, (QStringList{u"stop"_s, u"verbinde..."_s, u"start"_s}), 10000);
    const audio::StreamHandle test = m_engine->testStreamHandle();
    QVERIFY(test != 0);
    QCOMPARE(m_engine->audio().streamVolume(test).value_or(-1), 1.0f);
    QCOMPARE(m_engine->streamHandle(), mainStream); // the main stream is not touched
    QCOMPARE(m_seen->log, QStringList{u"beep"_s});  // nor the main window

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
    auto engine = std::make_unique<PlaybackEngine>();
    EngineObserver seen(*engine);
    QVERIFY(!engine->startAudio().has_value());
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    int index = 0;
    engine->RadioPlay(u"http://127.0.0.1:%1/"_s.arg(silent.serverPort()), index, {});
    QVERIFY(engine->connectThreadRunning());
    QVERIFY(silent.waitForNewConnection(5000));
    QTRY_VERIFY(seen.saw(u"connecting"_s));
    engine.reset(); // frees the audio engine while the worker connects
    QCoreApplication::processEvents();
    QCOMPARE(seen.log.last(), u"connecting"_s); // its late failure is dropped
}

// A minute after the play: the station played last is counted.
void tst_Playback::countPlay()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.tvl"_s);
    fixture::makeCatalogue(path, {fixture::station(11, u"Elf"_s, {{u"Counter"_s, 4}}),
                                  fixture::station(12, u"Zwölf"_s, {{u"Counter"_s, QVariant()}}),
                                  fixture::station(13, u"Dreizehn"_s, {{u"Counter"_s, 7}})});
    setDatabasePath(path);
    m_engine->setPlayedStationNr(u"13"_s);
    m_engine->CountPlay();
    m_engine->setPlayedStationNr(u"12"_s);
    m_engine->CountPlay();
    m_engine->setPlayedStationNr(u"99"_s); // no such row: nothing
    m_engine->CountPlay();

    db::Database database;
    QVERIFY(database.open(path, db::Sharing::Shared, db::Access::ReadOnly));
    db::Recordset row;
    QVERIFY(row.open(database, u"SELECT nr, Counter, zuletzt FROM liste ORDER BY nr"_s, db::RecordsetKind::Snapshot));
    QCOMPARE(row.value(u"Counter")->toInt(), 4);
    QCOMPARE(row.value(u"zuletzt")->toString(), QString());
    QVERIFY(row.moveNext());
    QVERIFY(row.value(u"Counter")->isNull()); // a Null count stays Null
    static const QRegularExpression stamp(u"^\\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2}$"_s);
    QVERIFY(stamp.match(row.value(u"zuletzt")->toString()).hasMatch());
    QVERIFY(row.moveNext());
    QCOMPARE(row.value(u"Counter")->toInt(), 8);
    row.close();
    database.close();
}

QTEST_GUILESS_MAIN(tst_Playback)
#include "tst_playback.moc"
