// Sound really comes out: real fixtures through the whole pipeline to the
// output (the null sink of the tests' PulseAudio server), read back by the
// level of what is heard. The server sends at the stream's own rate, as a
// station does.

#include "platform/audio/audioengine.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/monitorcapture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace std::chrono_literals;
using namespace tonvista::audio;
using tonvista::testsupport::Clock;
using tonvista::testsupport::fixture;
using tonvista::testsupport::LoopbackServer;
using tonvista::testsupport::MonitorCapture;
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

double milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The median level of what was heard over the last 300 ms, of full scale 1
// (a median, so that the fixture's seams, where the tone dips, do not count).
double heardLevel(MonitorCapture &heard)
{
    const Clock::time_point now = Clock::now();
    if (!heard.waitForTime(now, 5s))
        return -1;
    std::vector<double> rms;
    for (const MonitorCapture::Window &w : heard.windows(now - 300ms, now))
        rms.push_back(w.rms);
    if (rms.empty())
        return -1;
    std::nth_element(rms.begin(), rms.begin() + std::ptrdiff_t(rms.size() / 2), rms.end());
    return rms[rms.size() / 2];
}

// Until what is heard is down by about dropDb from reference (a change
// reached the sound server): the level then.
double heardLevelOnceDown(MonitorCapture &heard, double reference, double dropDb)
{
    QElapsedTimer timer;
    timer.start();
    double level = -1;
    while (timer.elapsed() < 5000) {
        level = heardLevel(heard);
        if (level > 0 && std::abs(db(level / reference) + dropDb) < 1.0)
            break;
    }
    return level;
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
    void volumesScaleWhatIsHeard();
    void metersFollowWhatIsHeard();
    void masterVolumeIsRemembered();
    void stalledWhenBufferRunsDry();

private:
    StreamHandle startPlaying(LoopbackServer &server, const QByteArray &path);
    // Highest left level over a window of what is heard.
    int peakOver(StreamHandle h, int ms);
    // A recording of what this process plays at the sound server; null
    // without a server.
    [[nodiscard]] static std::unique_ptr<MonitorCapture> hearThisProcess();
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

std::unique_ptr<MonitorCapture> TestAudioSound::hearThisProcess()
{
    // The output meets the server once the first audio reaches it, and may
    // meet it anew when the format is settled: the recording is of the
    // stream that sounds.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        const std::optional<int> stream = MonitorCapture::streamOf(QCoreApplication::applicationPid());
        if (!stream) {
            QTest::qWait(50);
            continue;
        }
        auto heard = std::make_unique<MonitorCapture>(QStringLiteral("--monitor-stream=%1").arg(*stream));
        if (heard->record(MonitorCapture::Resolution::Fine) && heard->waitForSound(2s))
            return heard;
    }
    return nullptr;
}

// Stream volume and master volume multiply in what is heard. The level is
// the stream's own, before both: the meters scale it by the channel knob.
void TestAudioSound::volumesScaleWhatIsHeard()
{
    LoopbackServer server;
    server.route("/radio", looping(fixture("tone440.mp3"), 4));
    QVERIFY(server.start());
    const StreamHandle h = startPlaying(server, "/radio");
    QVERIFY(h != 0);
    QTRY_VERIFY_WITH_TIMEOUT(left(m_engine.level(h)) > 1000, 3000);
    const std::unique_ptr<MonitorCapture> heard = hearThisProcess();
    if (!heard)
        QSKIP("what is heard is read at a sound server, and none plays this stream");
    const int levelFull = peakOver(h, 300);
    const double full = heardLevel(*heard);
    QVERIFY2(full > 0.1, qPrintable(QString::number(full)));

    QVERIFY(m_engine.setStreamVolume(h, 0.5f));
    QCOMPARE(m_engine.streamVolume(h), std::optional<float>(0.5f));
    const double half = heardLevelOnceDown(*heard, full, 6.0);
    const int levelHalf = peakOver(h, 300);
    QVERIFY(m_engine.setVolume(0.5f));
    const double quarter = heardLevelOnceDown(*heard, full, 12.0);
    const int levelQuarter = peakOver(h, 300);
    QVERIFY(m_engine.setVolume(1.0f));
    QVERIFY(m_engine.freeStream(h));

    QVERIFY2(std::abs(db(half / full) + 6.0) < 1.0, qPrintable(QString::number(db(half / full))));
    QVERIFY2(std::abs(db(quarter / full) + 12.0) < 1.0, qPrintable(QString::number(db(quarter / full))));
    for (const int level : {levelHalf, levelQuarter})
        QVERIFY2(std::abs(db(double(level) / levelFull)) < 1.0, qPrintable(QStringLiteral("%1 of %2").arg(level).arg(levelFull)));
}

// The output of a sound server holds a second or so ahead of what is heard.
// The meters show the tone as long as it is heard and fall silent with the
// silence after it as that is heard, not as it is decoded.
void TestAudioSound::metersFollowWhatIsHeard()
{
    const QByteArray tone = fixture("tone440.mp3");
    LoopbackServer server;
    // The tone in a burst, as a station's server sends on connect, which
    // fills the output's buffer; then silence at the stream's own pace.
    server.route("/radio", Response("ICY 200 OK").header("content-type", "audio/mpeg").header("icy-br", "128")
                               .body(tone).rate(16000).body(fixture("silence.mp3").repeated(3)).hold());
    QVERIFY(server.start());
    const StreamHandle h = startPlaying(server, "/radio");
    QVERIFY(h != 0);
    const std::unique_ptr<MonitorCapture> heard = hearThisProcess();
    if (!heard)
        QSKIP("what is heard is read at a sound server, and none plays this stream");
    QTRY_VERIFY_WITH_TIMEOUT(left(m_engine.level(h)) > 4000, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(left(m_engine.level(h)) < 50, 10000);
    const Clock::time_point fell = Clock::now();
    QVERIFY(heard->waitForSilence(300ms, 5s));
    const std::optional<Clock::time_point> toneEnd = heard->lastSound();
    QVERIFY(toneEnd);
    // The level is read every 50 ms here, and the sound is dated to 10 ms.
    const double ahead = milliseconds(*toneEnd - fell);
    QVERIFY2(std::abs(ahead) < 300, qPrintable(QStringLiteral("the meters fell silent %1 ms before the tone's end was heard").arg(ahead)));
    QVERIFY(m_engine.freeStream(h));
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
