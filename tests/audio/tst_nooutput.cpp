// The audio engine on a machine without sound: no sound server answers and
// ALSA's default device is a card that is not there (this test's ALSA
// configuration, written before anything opens a sound device).
// autoaudiosink then plays into a fake sink of its own, which is no output;
// a sound server of the test's own is one, whatever sinks it has.

#include "platform/audio/audioengine.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/soundserver.h"

#include <QTest>

using namespace tonvista::audio;
using tonvista::testsupport::LoopbackServer;
using tonvista::testsupport::Response;
using tonvista::testsupport::SoundServer;

class NoOutputTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void noServerAndNoCardIsNoOutput();
    void soundServerIsAnOutput_data();
    void soundServerIsAnOutput();

private:
    QByteArray m_noServer;
    LoopbackServer m_station;
};

void NoOutputTest::initTestCase()
{
    QVERIFY(tonvista::testsupport::removeSoundCard());
    m_noServer = qgetenv("PULSE_SERVER");
    QVERIFY2(m_noServer == "unix:/nonexistent", m_noServer.constData());
    QVERIFY(AudioEngine::missingComponents().isEmpty());
    m_station.route("/radio", Response(QByteArrayLiteral("ICY 200 OK"))
                                  .header("content-type", "audio/mpeg")
                                  .body(tonvista::testsupport::fixture("tone440.mp3"))
                                  .hold());
    QVERIFY(m_station.start());
}

void NoOutputTest::cleanup()
{
    qputenv("PULSE_SERVER", m_noServer);
}

void NoOutputTest::noServerAndNoCardIsNoOutput()
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        AudioEngine engine;
        QVERIFY(!engine.init());
        QCOMPARE(AudioEngine::lastError(), ErrorCode::NoOutput);
        QVERIFY(!engine.isInitialised());
        QCOMPARE(engine.createStream(m_station.url("/radio")), StreamHandle(0));
        QCOMPARE(AudioEngine::lastError(), ErrorCode::NotInitialised);
    }
}

void NoOutputTest::soundServerIsAnOutput_data()
{
    QTest::addColumn<bool>("nullSink");
    QTest::newRow("a null sink") << true;
    QTest::newRow("no sink at all") << false;
}

// While the server runs, the engine starts and streams are created; once it
// is gone, a new stream has no output.
void NoOutputTest::soundServerIsAnOutput()
{
    QFETCH(bool, nullSink);
    SoundServer server(nullSink ? SoundServer::Sinks::NullSink : SoundServer::Sinks::None);
    QVERIFY2(server.start(), "pulseaudio does not start (tools/deps.sh installs it)");
    qputenv("PULSE_SERVER", server.address());

    AudioEngine engine;
    QVERIFY2(engine.init(), qPrintable(QString::number(AudioEngine::lastErrorCode())));
    const StreamHandle first = engine.createStream(m_station.url("/radio"));
    QVERIFY2(first != 0, qPrintable(QString::number(AudioEngine::lastErrorCode())));
    QVERIFY(engine.freeStream(first));

    server.stop();
    QCOMPARE(engine.createStream(m_station.url("/radio")), StreamHandle(0));
    QCOMPARE(AudioEngine::lastError(), ErrorCode::NoOutput);
    QCOMPARE(AudioEngine::lastErrorCode(), 10);
    QVERIFY(engine.free());
}

QTEST_GUILESS_MAIN(NoOutputTest)
#include "tst_nooutput.moc"
