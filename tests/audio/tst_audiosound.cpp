// Sound really comes out: real fixtures through the whole pipeline to the
// output (the null sink of the tests' PulseAudio server), read back by the
// level of what is heard. The server sends at the stream's own rate, as a
// station does.

#include "platform/audio/audioengine.h"
#include "tests/support/loopbackserver.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace tonvista::audio;
using tonvista::testsupport::fixture;
using tonvista::testsupport::LoopbackServer;
using tonvista::testsupport::Response;

namespace {

// The fixture `times` over, at the pace of playing it (seconds long).
Response looping(const QByteArray &audio, int times, double seconds = 2.0, const QByteArray &type = "audio/mpeg")
{
    Response r = Response("ICY 200 OK").header("content-type", type).header("icy-br", "128");
    r.rate(int(audio.size() / seconds));
    for (int i = 0; i < times; ++i)
        r.body(audio);
    return r;
}

int left(std::int64_t level)
{
    return int(level & 0xFFFF);
}
int right(std::int64_t level)
{
    return int((level >> 16) & 0xFFFF);
}

double db(double ratio)
{
    return 20.0 * std::log10(ratio);
}

} // namespace

class TestAudioSound : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void formatsPlay_data();
    void formatsPlay();
    void equaliserShapesTones_data();
    void equaliserShapesTones();
    void volumesScaleLevel();
    void masterVolumeIsRemembered();
    void stalledWhenBufferRunsDry();

private:
    StreamHandle startPlaying(LoopbackServer &server, const QByteArray &path);
    // Highest left level over a window of what is heard.
    int peakOver(StreamHandle h, int ms);
    // Until what is heard peaks between low and high (a change reached the
    // output). A window, not one reading: where the fixture repeats, the
    // tone dips for some 50 ms.
    [[nodiscard]] bool peakMovesInto(StreamHandle h, int low, int high);

    AudioEngine m_engine;
};

void TestAudioSound::initTestCase()
{
    QVERIFY2(m_engine.init(), qPrintable(QString::number(AudioEngine::lastErrorCode())));
    QVERIFY(m_engine.setVolume(1.0f));
}

void TestAudioSound::cleanupTestCase()
{
    m_engine.free();
}

StreamHandle TestAudioSound::startPlaying(LoopbackServer &server, const QByteArray &path)
{
    const StreamHandle h = m_engine.createStream(server.url(path));
    if (h == 0 || !m_engine.play(h))
        return 0;
    return h;
}

int TestAudioSound::peakOver(StreamHandle h, int ms)
{
    int peak = 0;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        const std::int64_t level = m_engine.level(h);
        if (level >= 0)
            peak = std::max(peak, left(level));
        QTest::qWait(10);
    }
    return peak;
}

bool TestAudioSound::peakMovesInto(StreamHandle h, int low, int high)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000) {
        const int peak = peakOver(h, 100);
        if (peak > low && peak < high)
            return true;
    }
    return false;
}

void TestAudioSound::formatsPlay_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<double>("seconds");
    QTest::newRow("MP3") << QByteArray("tone440.mp3") << QByteArray("audio/mpeg") << 2.0;
    QTest::newRow("AAC") << QByteArray("tone440.aac") << QByteArray("audio/aac") << 1.0;
    QTest::newRow("Ogg Vorbis") << QByteArray("tone440.ogg") << QByteArray("application/ogg") << 1.0;
    QTest::newRow("Ogg Opus") << QByteArray("tone440.opus") << QByteArray("audio/ogg") << 1.0;
}

// The tones are at a quarter of full scale: the level reads about 8192 on
// both channels while playing, and the stream ends by itself.
void TestAudioSound::formatsPlay()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, type);
    QFETCH(double, seconds);
    const QByteArray audio = fixture(file.constData());
    QVERIFY(!audio.isEmpty());
    LoopbackServer server;
    server.route("/radio", looping(audio, 3, seconds, type));
    QVERIFY(server.start());
    const StreamHandle h = startPlaying(server, "/radio");
    QVERIFY(h != 0);
    QTRY_VERIFY_WITH_TIMEOUT(left(m_engine.level(h)) > 4000, 3000);
    const std::int64_t level = m_engine.level(h);
    QVERIFY2(left(level) > 6500 && left(level) < 10000, qPrintable(QString::number(left(level))));
    QVERIFY2(std::abs(left(level) - right(level)) < 800, qPrintable(QString::number(right(level))));
    // Playing or stalled between chunks.
    QVERIFY(m_engine.isActive(h) != ActiveState::Stopped);
    QTRY_COMPARE_WITH_TIMEOUT(m_engine.isActive(h), ActiveState::Stopped, 8000);
    QCOMPARE(m_engine.level(h), -1);
}

void TestAudioSound::equaliserShapesTones_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<double>("minDb");
    QTest::addColumn<double>("maxDb");
    // The booster: +4 dB at 125 Hz, -2 dB at 1 kHz, +8 dB at 12 kHz, each 18
    // semitones wide; the neighbours' skirts move each tone a little.
    QTest::newRow("125 Hz") << QByteArray("tone125.mp3") << 3.0 << 5.0;
    QTest::newRow("12 kHz") << QByteArray("tone12k.mp3") << 7.0 << 9.0;
}

void TestAudioSound::equaliserShapesTones()
{
    QFETCH(QByteArray, file);
    QFETCH(double, minDb);
    QFETCH(double, maxDb);
    LoopbackServer server;
    server.route("/radio", looping(fixture(file.constData()), 4));
    QVERIFY(server.start());
    const StreamHandle h = m_engine.createStream(server.url("/radio"));
    QVERIFY(h != 0);
    const float centres[] = {125.0f, 1000.0f, 12000.0f};
    const float boost[] = {4.0f, -2.0f, 8.0f};
    FxHandle bands[3];
    for (int i = 0; i < 3; ++i) {
        bands[i] = m_engine.addParamEq(h);
        QVERIFY(bands[i] != 0);
        QVERIFY(m_engine.fxSetParameters(bands[i], ParamEqParameters{centres[i], 18.0f, 0.0f}));
    }
    QVERIFY(m_engine.play(h));
    QTRY_VERIFY_WITH_TIMEOUT(left(m_engine.level(h)) > 1000, 3000);
    const int flat = peakOver(h, 400);

    for (int i = 0; i < 3; ++i) {
        ParamEqParameters p;
        QVERIFY(m_engine.fxGetParameters(bands[i], p));
        QCOMPARE(p.center, centres[i]);
        QCOMPARE(p.bandwidth, 18.0f);
        p.gain = boost[i];
        QVERIFY(m_engine.fxSetParameters(bands[i], p));
    }
    // Heard once past half of the least boost.
    QVERIFY(peakMovesInto(h, int(flat * std::pow(10.0, minDb / 40.0)), 65536));
    const int boosted = peakOver(h, 400);
    const double gain = db(double(boosted) / flat);
    QVERIFY2(gain >= minDb && gain <= maxDb,
             qPrintable(QStringLiteral("%1 -> %2: %3 dB").arg(flat).arg(boosted).arg(gain)));
    QVERIFY(m_engine.freeStream(h));
}

// Stream volume and master volume multiply.
void TestAudioSound::volumesScaleLevel()
{
    LoopbackServer server;
    server.route("/radio", looping(fixture("tone440.mp3"), 4));
    QVERIFY(server.start());
    const StreamHandle h = startPlaying(server, "/radio");
    QVERIFY(h != 0);
    QTRY_VERIFY_WITH_TIMEOUT(left(m_engine.level(h)) > 1000, 3000);
    const int full = peakOver(h, 300);

    // Each step is heard once the level is past its middle (-3 dB) and not
    // yet down by a second step.
    QVERIFY(m_engine.setStreamVolume(h, 0.5f));
    QCOMPARE(m_engine.streamVolume(h), std::optional<float>(0.5f));
    QVERIFY(peakMovesInto(h, full * 35 / 100, full * 71 / 100));
    const int half = peakOver(h, 300);
    QVERIFY(m_engine.setVolume(0.5f));
    QVERIFY(peakMovesInto(h, half * 35 / 100, half * 71 / 100));
    const int quarter = peakOver(h, 300);
    QVERIFY(m_engine.setVolume(1.0f));
    QVERIFY(m_engine.freeStream(h));

    QVERIFY2(std::abs(db(double(half) / full) + 6.0) < 1.0, qPrintable(QString::number(half)));
    QVERIFY2(std::abs(db(double(quarter) / full) + 12.0) < 1.0, qPrintable(QString::number(quarter)));
}

void TestAudioSound::masterVolumeIsRemembered()
{
    QVERIFY(m_engine.setVolume(0.37f));
    QVERIFY(m_engine.free());
    AudioEngine next;
    QVERIFY(next.init());
    QCOMPARE(next.volume(), 0.37f);
    QVERIFY(next.setVolume(1.0f));
    QVERIFY(next.free());
    QVERIFY(m_engine.init());
    QCOMPARE(m_engine.volume(), 1.0f);
}

// A server that pauses: the buffer runs dry, the stream stalls and the
// meters fall silent, then it plays on when data comes again.
void TestAudioSound::stalledWhenBufferRunsDry()
{
    const QByteArray audio = fixture("tone440.mp3");
    LoopbackServer server;
    server.route("/radio", Response("ICY 200 OK").header("content-type", "audio/mpeg")
                               .rate(16000).body(audio.left(16000)).pause(2500).body(audio).hold());
    QVERIFY(server.start());
    const StreamHandle h = startPlaying(server, "/radio");
    QVERIFY(h != 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_engine.isActive(h), ActiveState::Stalled, 3000);
    // Once what reached the output has been heard, the meters fall silent.
    QTRY_COMPARE_WITH_TIMEOUT(m_engine.level(h), 0, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(left(m_engine.level(h)) > 4000, 4000);
    QVERIFY(m_engine.stop(h));
    QCOMPARE(m_engine.isActive(h), ActiveState::Stopped);
}

QTEST_GUILESS_MAIN(TestAudioSound)
#include "tst_audiosound.moc"
