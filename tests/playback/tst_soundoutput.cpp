// Sound comes out of the output itself: the test's own ALSA configuration
// writes what the default device plays into a file (ALSA's file plugin on
// the null device), and the tone a loopback station sends is found there,
// decoded by its format's small decoder alone, never by FFmpeg's.

#include "engine/playback.h"
#include "tests/playback/engineobserver.h"
#include "tests/support/loopbackserver.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace Qt::StringLiterals;
using namespace tonvista;
using testsupport::LoopbackServer;
using testsupport::Response;

namespace {

// The loudest sample of each channel in interleaved 16-bit stereo.
std::pair<int, int> peaks(const QByteArray &pcm)
{
    int left = 0;
    int right = 0;
    for (qsizetype at = 0; at + 4 <= pcm.size(); at += 4) {
        qint16 l = 0;
        qint16 r = 0;
        std::memcpy(&l, pcm.constData() + at, 2);
        std::memcpy(&r, pcm.constData() + at + 2, 2);
        left = std::max(left, std::abs(int(l)));
        right = std::max(right, std::abs(int(r)));
    }
    return {left, right};
}

} // namespace

class tst_SoundOutput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void toneReachesTheOutput_data();
    void toneReachesTheOutput();

private:
    QString m_output;
};

void tst_SoundOutput::initTestCase()
{
    // Before anything opens the sound device, which reads the configuration.
    m_output = QDir::homePath() + u"/output.raw"_s;
    QFile config(QDir::homePath() + u"/.asoundrc"_s);
    QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write("pcm.!default {\n"
                 "    type plug\n"
                 "    slave { pcm \"recorded\"; format S16_LE; rate 44100; channels 2 }\n"
                 "}\n"
                 "pcm.recorded {\n"
                 "    type file\n"
                 "    slave.pcm \"null\"\n"
                 "    file \"" + QFile::encodeName(m_output) + "\"\n"
                 "    format \"raw\"\n"
                 "}\n"
                 "ctl.!default { type hw card 0 }\n");
}

void tst_SoundOutput::toneReachesTheOutput_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("bitRate");
    QTest::addColumn<QByteArray>("decoder");
    QTest::newRow("MP3") << QByteArray("tone440.mp3") << QByteArray("audio/mpeg") << QByteArray("128")
                         << QByteArray("libgstmpg123");
    QTest::newRow("AAC") << QByteArray("tone440.aac") << QByteArray("audio/aacp") << QByteArray("64")
                         << QByteArray("libgstfaad");
}

// The fixtures are a tone at a quarter of full scale: about 8192 at the
// output, on both channels.
void tst_SoundOutput::toneReachesTheOutput()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, bitRate);
    QFETCH(QByteArray, decoder);
    // Each stream opens the device anew, which makes the file anew.
    QFile::remove(m_output);
    PlaybackEngine engine;
    testsupport::EngineObserver seen(engine);
    QVERIFY(!engine.startAudio().has_value());
    QVERIFY(engine.audio().setVolume(1.0f));

    // As a listener joins a station: inside a frame.
    const QByteArray tone = testsupport::fixture(file.constData()).repeated(3).mid(200);
    LoopbackServer server;
    server.route("/tone", Response("ICY 200 OK").header("content-type", type).header("icy-br", bitRate)
                              .body(tone).rate(16000).body(tone).hold());
    QVERIFY(server.start());
    int index = 0;
    engine.RadioPlay(QString::fromLatin1(server.url("/tone")), index, 100.0);
    QTRY_VERIFY_WITH_TIMEOUT(!engine.connectThreadRunning(), 10000);
    QCoreApplication::processEvents();
    QTRY_VERIFY_WITH_TIMEOUT(engine.isPlaying(), 10000);

    // A second of sound at the output.
    QFile output(m_output);
    QTRY_VERIFY_WITH_TIMEOUT(output.size() >= 44100 * 4, 10000);
    QVERIFY(output.open(QIODevice::ReadOnly));
    const auto [left, right] = peaks(output.readAll());
    QVERIFY2(left > 6500 && left < 10000, qPrintable(QString::number(left)));
    QVERIFY2(right > 6500 && right < 10000, qPrintable(QString::number(right)));
    engine.StopPlayback();

    // The format's own decoder played it: FFmpeg's plugin and libraries were
    // never loaded (the rows before this one loaded none either).
    QFile maps(u"/proc/self/maps"_s);
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY(mapped.contains(decoder));
    QVERIFY(!mapped.contains("libgstlibav"));
    QVERIFY(!mapped.contains("libavcodec"));
}

QTEST_GUILESS_MAIN(tst_SoundOutput)
#include "tst_soundoutput.moc"
