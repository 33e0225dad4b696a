// Sound comes out of the output itself: the test's own ALSA configuration
// writes what the default device plays into a file (ALSA's file plugin on
// the null device), and the tone a loopback station sends is found there.

#include "knob/knob.h"
#include "player/frmnetradio.h"
#include "player/playback.h"
#include "tests/support/loopbackserver.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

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

// The fixture is a tone at a quarter of full scale: about 8192 at the
// output, on both channels.
void tst_SoundOutput::toneReachesTheOutput()
{
    frmNetRadio window;
    QVERIFY(window.definitionError().isEmpty());
    auto *knob2 = new Knob(&window);
    knob2->setMax(99);
    PlaybackEngine engine(&window);
    engine.setKnobs(nullptr, knob2);
    engine.connectWindow();
    QVERIFY(!engine.startAudio().has_value());
    QVERIFY(engine.audio().setVolume(1.0f));

    const QByteArray tone = testsupport::fixture("tone440.mp3");
    LoopbackServer server;
    server.route("/tone", Response("ICY 200 OK").header("content-type", "audio/mpeg").header("icy-br", "128")
                              .body(tone.repeated(3)).rate(16000).body(tone.repeated(3)).hold());
    QVERIFY(server.start());
    int index = 0;
    engine.RadioPlay(QString::fromLatin1(server.url("/tone")), index, 100.0);
    QTRY_VERIFY_WITH_TIMEOUT(!engine.connectThreadRunning(), 10000);
    QCoreApplication::processEvents();
    QTRY_VERIFY_WITH_TIMEOUT((engine.StartBufferedStream(), !window.ctl<QTimer>(u"tmrNetRadio")->isActive()), 10000);

    // A second of sound at the output.
    QFile output(m_output);
    QTRY_VERIFY_WITH_TIMEOUT(output.size() >= 44100 * 4, 10000);
    QVERIFY(output.open(QIODevice::ReadOnly));
    const auto [left, right] = peaks(output.readAll());
    QVERIFY2(left > 6500 && left < 10000, qPrintable(QString::number(left)));
    QVERIFY2(right > 6500 && right < 10000, qPrintable(QString::number(right)));
    engine.StopPlayback();
}

QTEST_MAIN(tst_SoundOutput)
#include "tst_soundoutput.moc"
