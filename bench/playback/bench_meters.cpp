// CPU cost of the 10 ms level-meter update on the window thread, and of a
// playing stream with the equaliser flat and boosted, against a loopback
// station. Prints figures; asserts nothing.

#include "tests/support/loopbackserver.h"
#include "tests/support/playerwindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <ctime>

using namespace tonvista;

namespace {

double cpuSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Lets the program run for ms in its event loop, returning the process CPU
// seconds used.
double runFor(int ms)
{
    const double start = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - start;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testsupport::LoopbackServer server(600000);
    const QByteArray tone = testsupport::fixture("tone440.mp3");
    server.route("/s", testsupport::Response("ICY 200 OK")
                           .header("content-type", "audio/mpeg")
                           .header("icy-br", "128")
                           .body(tone)
                           .rate(16000)
                           .body(tone.repeated(20))
                           .hold());
    if (!server.start())
        return 1;

    testsupport::PlayerWindow player;
    frmNetRadio &window = *player.window;
    PlaybackEngine &engine = *player.engine;
    if (!player.ok() || engine.startAudio())
        return 1;

    int index = 0;
    engine.RadioPlay(QString::fromLatin1(server.url("/s")), index, 50.0);
    while (!engine.isPlaying())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    window.ctl<QTimer>(u"Timer1")->stop(); // driven by hand below
    runFor(500);

    // 1000 updates = ten seconds of meters at 10 ms.
    constexpr int updates = 1000;
    const double meterStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (int i = 0; i < updates; ++i) {
        engine.setChannelKnob(40 + i % 20); // the bars move every time
        player.binding->UpdateLevelMeters();
    }
    const double meterCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - meterStart;
    std::printf("level meters: %.1f us per update, %.3f %% of one core at 100 updates/s\n",
                meterCpu / updates * 1e6, meterCpu / updates * 100.0 * 100.0);

    const double flat = runFor(5000);
    player.volume->ToggleBooster();
    const double boosted = runFor(5000);
    std::printf("stream CPU per second, equaliser flat: %.3f s, booster on: %.3f s\n", flat / 5.0,
                boosted / 5.0);
    engine.shutDown();
    return 0;
}
