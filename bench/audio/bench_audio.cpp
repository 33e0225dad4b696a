// Figures of the audio engine against loopback servers:
//  - time from opening a stream to its first audio at the output, against a
//    server that bursts 64 KB on connect (median of runs);
//  - CPU seconds per minute of a paced 128 kbps MP3 stream, beside
//    gst-launch-1.0 souphttpsrc ! decodebin ! fakesink sync=true on the same
//    stream in the same run, and beside the same reference ending in the
//    engine's own output (autoaudiosink): an output that never blocks, such
//    as ALSA's null device of the test HOME, makes the sink's writer thread
//    spin, and that cost belongs to the output, not to the engine;
//  - peak resident memory.
// Usage: bench_audio [seconds of the CPU run, default 60]
// Run it with the output you want to measure (for the null device:
// tools/fresh-home.sh /tmp/benchhome build/bin/bench_audio).

#include "platform/audio/audioengine.h"
#include "tests/support/loopbackserver.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace tonvista::audio;
using tonvista::testsupport::fixture;
using tonvista::testsupport::LoopbackServer;
using tonvista::testsupport::Response;

namespace {

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QByteArray loop(const QByteArray &audio, qsizetype bytes)
{
    QByteArray out;
    while (out.size() < bytes)
        out += audio;
    return out;
}

pid_t startReference(const QByteArray &url, bool ownOutput)
{
    const pid_t child = fork();
    if (child == 0) {
        const QByteArray location = "location=" + url;
        if (ownOutput)
            execlp("gst-launch-1.0", "gst-launch-1.0", "-q", "souphttpsrc", location.constData(), "!",
                   "decodebin", "!", "audioconvert", "!", "audioresample", "!", "autoaudiosink",
                   static_cast<char *>(nullptr));
        else
            execlp("gst-launch-1.0", "gst-launch-1.0", "-q", "souphttpsrc", location.constData(), "!",
                   "decodebin", "!", "fakesink", "sync=true", static_cast<char *>(nullptr));
        _exit(127);
    }
    return child;
}

// CPU seconds of a reference, or -1 when gst-launch-1.0 could not run.
double stopReference(pid_t child)
{
    kill(child, SIGINT);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        return -1;
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds per thread of this process, busiest first, as "name: s".
std::vector<std::pair<double, QByteArray>> threadCpu()
{
    std::vector<std::pair<double, QByteArray>> out;
    const long ticks = sysconf(_SC_CLK_TCK);
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype open = text.indexOf('('), close = text.lastIndexOf(')');
        if (open < 0 || close < 0)
            continue;
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        // Fields after the name: state is 0, utime 11, stime 12.
        const double cpu = double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) / double(ticks);
        out.emplace_back(cpu, text.mid(open + 1, close - open - 1));
    }
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    return out;
}

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Open, wait for the buffer as the player does (more than 65 % or the
// server gone), play, and wait until the output reports sound.
double timeToFirstAudio(AudioEngine &engine, const QByteArray &url)
{
    QElapsedTimer timer;
    timer.start();
    const StreamHandle h = engine.createStream(url);
    if (h == 0)
        return -1;
    while (engine.filePosition(h, FilePosition::Connected) != 0
           && engine.filePosition(h, FilePosition::Buffered) * 100
                  <= engine.filePosition(h, FilePosition::BufferLength) * 65)
        sleepMs(1);
    engine.play(h);
    while ((engine.level(h) & 0xFFFF) == 0 && timer.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    engine.freeStream(h);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
    const QByteArray mp3 = fixture("tone440.mp3");
    if (mp3.isEmpty()) {
        std::fprintf(stderr, "fixture tone440.mp3 not found (set TONVISTA_SOURCE_DIR)\n");
        return 1;
    }
    AudioEngine engine;
    if (!engine.init()) {
        std::fprintf(stderr, "engine init failed: %d\n", AudioEngine::lastErrorCode());
        return 1;
    }
    engine.setConfig(ConfigOption::NetTimeout, 9000);
    const long rssIdle = peakRssKb();

    // 1. Burst server: 64 KB at once, then the stream's own pace.
    LoopbackServer server(seconds * 1000 + 120000);
    const QByteArray stream = loop(mp3, 16000 * (seconds + 10));
    server.route("/burst", Response("ICY 200 OK")
                               .header("content-type", "audio/mpeg")
                               .header("icy-br", "128")
                               .body(stream.left(64 * 1024))
                               .rate(16000)
                               .body(stream.mid(64 * 1024, 16000 * 10)));
    server.route("/paced", Response("HTTP/1.0 200 OK")
                               .header("content-type", "audio/mpeg")
                               .header("icy-br", "128")
                               .rate(16000)
                               .body(stream));
    if (!server.start())
        return 1;
    std::vector<double> times;
    for (int i = 0; i < 11; ++i)
        times.push_back(timeToFirstAudio(engine, server.url("/burst")));
    std::sort(times.begin(), times.end());
    std::printf("open to first audio (64 KB burst): median %.1f ms, min %.1f ms, max %.1f ms (target < 150 ms)\n",
                times[times.size() / 2], times.front(), times.back());

    // 2. CPU per minute, engine and references side by side.
    const pid_t fakesinkRef = startReference(server.url("/paced"), false);
    const pid_t outputRef = startReference(server.url("/paced"), true);
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    const StreamHandle h = engine.createStream(server.url("/paced"));
    if (h == 0) {
        std::fprintf(stderr, "stream open failed: %d\n", AudioEngine::lastErrorCode());
        return 1;
    }
    for (int i = 0; i < 3; ++i)
        (void)engine.addParamEq(h);
    sleepMs(3000); // the player starts at two-thirds of the buffer
    engine.play(h);
    QElapsedTimer playing;
    playing.start();
    while (playing.elapsed() < (seconds - 3) * 1000) {
        (void)engine.level(h); // the meters read it every 10 ms
        sleepMs(10);
    }
    const double ours = (cpuSeconds(RUSAGE_SELF) - cpuBefore) * 60.0 / seconds;
    const long rssPlaying = peakRssKb();
    const auto perThread = threadCpu();
    engine.freeStream(h);
    const double refFakesink = stopReference(fakesinkRef) * 60.0 / seconds;
    const double refOutput = stopReference(outputRef) * 60.0 / seconds;
    std::printf("CPU per minute of 128 kbps MP3, engine (download, decode, equaliser, level, output): %.3f s\n", ours);
    std::printf("busiest threads over the whole run (s):");
    for (std::size_t i = 0; i < std::min<std::size_t>(4, perThread.size()); ++i)
        std::printf(" %s %.2f;", perThread[i].second.constData(), perThread[i].first);
    std::printf("\n");
    if (refFakesink < 0) {
        std::printf("reference gst-launch-1.0: not available\n");
    } else {
        std::printf("reference souphttpsrc ! decodebin ! fakesink sync=true: %.3f s, ratio %.2f (target <= 1.5)\n",
                    refFakesink, refFakesink > 0 ? ours / refFakesink : 0.0);
        std::printf("reference souphttpsrc ! decodebin ! audioconvert ! audioresample ! autoaudiosink: %.3f s, "
                    "ratio %.2f\n",
                    refOutput, refOutput > 0 ? ours / refOutput : 0.0);
    }
    std::printf("peak resident memory: %ld KB idle after init, %ld KB while playing\n", rssIdle, rssPlaying);
    engine.free();
    return 0;
}
