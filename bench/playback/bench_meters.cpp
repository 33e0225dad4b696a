// CPU cost of the 10 ms level-meter update on the window thread, of the
// window thread while a stream plays with the window shown (meters, gauge,
// clock: its repaints included), and of a playing stream with the equaliser
// flat and boosted, against a loopback station. Prints figures; asserts
// nothing. Run it on a display and a sound server that plays at real time
// (a PulseAudio null sink) for figures a user's machine would see.

#include "tests/support/loopbackserver.h"
#include "tests/support/playerwindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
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

// Lets the program run for ms in its event loop, returning the CPU seconds
// used by the process (or the calling thread).
double runFor(int ms, clockid_t clock = CLOCK_PROCESS_CPUTIME_ID)
{
    const double start = cpuSeconds(clock);
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return cpuSeconds(clock) - start;
}

// Voluntary context switches of the calling thread so far: its wake-ups.
long wakeUps()
{
    QFile status(QStringLiteral("/proc/thread-self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(24).trimmed().toLong();
    }
    return 0;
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

    // The window as the user sees it while the stream plays.
    window.sizeToPicture();
    window.ApplyTransparentColor(frmNetRadio::keyColour());
    window.show();
    window.ctl<QTimer>(u"Timer1")->start();
    window.ctl<QTimer>(u"tmrProgress")->start();
    runFor(500);
    // The floor in the same run: a 10 ms timer that does nothing, on this
    // thread with the window hidden and the meters' timer stopped.
    {
        window.hide();
        window.ctl<QTimer>(u"Timer1")->stop();
        window.ctl<QTimer>(u"tmrProgress")->stop();
        QTimer bare;
        bare.setTimerType(Qt::PreciseTimer);
        bare.start(10);
        runFor(300);
        const long before = wakeUps();
        const double floor = runFor(5000, CLOCK_THREAD_CPUTIME_ID);
        std::printf("a bare 10 ms timer on the window thread: %.1f ms CPU per second (%.2f s per minute), "
                    "%.0f wake-ups per second\n",
                    floor / 5.0 * 1e3, floor / 5.0 * 60.0, double(wakeUps() - before) / 5.0);
        window.show();
        window.ctl<QTimer>(u"Timer1")->start();
        window.ctl<QTimer>(u"tmrProgress")->start();
        runFor(300);
    }
    const long wokenBefore = wakeUps();
    const double windowThread = runFor(5000, CLOCK_THREAD_CPUTIME_ID);
    const long woken = wakeUps() - wokenBefore;
    std::printf("window thread while playing, window shown: %.1f ms CPU per second (%.2f s per minute), "
                "%.0f wake-ups per second\n",
                windowThread / 5.0 * 1e3, windowThread / 5.0 * 60.0, double(woken) / 5.0);

    const double flat = runFor(5000);
    player.volume->ToggleBooster();
    const double boosted = runFor(5000);
    std::printf("stream CPU per second, equaliser flat: %.3f s, booster on: %.3f s\n", flat / 5.0,
                boosted / 5.0);
    engine.shutDown();
    return 0;
}
