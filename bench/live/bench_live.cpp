// The playing bench: the real program under Xvfb, playing a local Icecast
// stream through a private PulseAudio server with a null sink, side by side
// with gst-launch-1.0 (the program's own elements), mpg123 and VLC on the
// same stream and the same server, and with two minimal Qt programs on the
// same display (the window thread's floor), interleaved over several rounds,
// then in a few rounds beside a full load of the machine (stress-ng).
// Prints the figures of each round and their medians with the ratios to the
// peers.
//
// bench/live/run.sh starts the servers and the display and runs this; see
// bench/live/README.md.

#include "bench/live/desktop.h"
#include "bench/live/icecast.h"
#include "bench/live/procstats.h"
#include "tests/support/monitorcapture.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtMath>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace tonvista::bench;
using tonvista::testsupport::Clock;
using tonvista::testsupport::MonitorCapture;

namespace {

struct Options
{
    QString program;
    QString before;
    QString qtPeer;
    QString form;
    QString homeTemplate;
    QString work;
    QString monitor;
    IcecastMount mount;
    int rounds = 3;
    int loadedRounds = 2;
    int playSeconds = 25;
    int idleSeconds = 10;
};

enum class Figure {
    PlayCpu, WindowCpu, WindowSwitches, OtherCpu,
    IdleWakeups, IdleWindowCpu, IdleCpu,
    RssPlaying, LibrariesPlaying, RestPlaying, RssIdle, LibrariesIdle,
    FirstSound, ServerFirstByte, ServerBurst, Gaps, GapsLoaded, StallGaps, StallLongest,
    MasterKnobHeard, ChannelKnobHeard, BoosterHeard,
};
// Each figure's value by round, so that ratios can be taken within a round.
using Series = std::map<Figure, std::map<int, double>>;

const QString Program = QStringLiteral("tonvista");
// Another build of the program, measured in the same rounds (--before).
const QString Before = QStringLiteral("before");
const QString Gst = QStringLiteral("gst-launch");
// The same with pulsesink's own buffer of 200 ms, the program's before it
// buffered more on a sound server.
const QString Gst200 = QStringLiteral("gst-200ms");
const QString Mpg123 = QStringLiteral("mpg123");
const QString Vlc = QStringLiteral("vlc");
const QString QtTimer = QStringLiteral("qt-timer");
const QString QtMeters = QStringLiteral("qt-meters");
const QStringList Peers{Gst, Gst200, Mpg123, Vlc, QtTimer, QtMeters};

// The program's window, and its play button as the user clicks it.
const QString WindowTitle = QStringLiteral("Tonvista");
const QString PlayButton = QStringLiteral("MyButton2");

constexpr auto WarmUp = 2s;          // after the first sample, before the CPU window
constexpr auto Settle = 3s;          // after the window shows, before the idle window
constexpr auto SoundTimeout = 20s;
constexpr auto WindowTimeout = 30s;
constexpr qsizetype BurstBytes = 64000;
// Five stalls of the whole process, as a busy machine keeps a player from
// running, each followed by time to fill its buffers again.
constexpr int Stalls = 5;
constexpr auto StallLength = 400ms;
constexpr auto BetweenStalls = 1600ms;
// A change is heard when the level at the sound server has passed the middle
// between before (the second before it) and after (its third second, when
// even a change behind a second's buffer has come through) and stays there
// for 5 windows of 10 ms.
constexpr auto ChangeSettles = 3s;
constexpr int ChangeHeldWindows = 5;
// The knobs' turns: Knob1 from 99 down to 49, Knob2 from 50 to 25 (one
// step a pixel): both about -6 dB.
constexpr int MasterTurn = 50;
constexpr int ChannelTurn = 25;
// The program's sink buffer on a sound server, which the gst-launch peer
// gets too (platform/audio/audioengine.cpp).
constexpr auto SinkBuffer = "buffer-time=1500000 latency-time=40000";

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return qQNaN();
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void print(const char *format, auto... values)
{
    std::printf(format, values...);
    std::fflush(stdout);
}

QString text(double value, int decimals)
{
    return std::isnan(value) ? QStringLiteral("-") : QString::number(value, 'f', decimals);
}

// The machine's load average over 1, 5 and 15 minutes.
QStringList loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split(u' ').mid(0, 3);
}

bool copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return false;
        } else if (!QFile::copy(path, target)) {
            return false;
        }
    }
    return QFile::setPermissions(to + u"/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A 16-bit stereo WAV file of a 440 Hz tone.
bool writeTone(const QString &path, int seconds)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const quint32 frames = quint32(MonitorCapture::Rate * seconds), bytes = frames * 4;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + bytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(2) << quint32(MonitorCapture::Rate)
        << quint32(MonitorCapture::Rate * 4) << quint16(4) << quint16(16);
    out.writeRawData("data", 4);
    out << bytes;
    for (quint32 i = 0; i < frames; ++i) {
        const auto sample = qint16(8000 * std::sin(2 * M_PI * 440 * i / MonitorCapture::Rate));
        out << sample << sample;
    }
    return out.status() == QDataStream::Ok;
}

// One line of the table: the program's median and range, the peers'
// medians and the ratios to them (each the median of the rounds' own
// ratios, since the machine's load moves between rounds), and the target,
// which the program's figure or its ratio to one peer must not exceed.
struct Row
{
    const char *label;
    Figure figure;
    int decimals;
    QStringList peers = {};
    const char *target = "";
    double limit = 0;
    QString limitPeer = {};
    // The peers' figure the program's is set beside, when not the same.
    std::optional<Figure> peerFigure = std::nullopt;
};

const Row Table[] = {
    {"CPU per minute of playing, s", Figure::PlayCpu, 2, {Gst, Mpg123, Vlc}, "<= 0.6 x vlc", 0.6, Vlc},
    {"  of it the window thread, s", Figure::WindowCpu, 2, {QtTimer, QtMeters}, "<= 1.25 x qt-timer", 1.25,
     QtTimer},
    {"  window thread, context switches/s", Figure::WindowSwitches, 0, {QtTimer, QtMeters}},
    {"  of it all other threads, s", Figure::OtherCpu, 2, {Gst, Mpg123, Vlc}, "<= 1.0 x gst-launch", 1.0, Gst,
     Figure::PlayCpu},
    {"idle: window-thread wake-ups/s", Figure::IdleWakeups, 1, {}, "<= 2", 2},
    {"idle: window-thread CPU per minute, s", Figure::IdleWindowCpu, 2},
    {"idle: process CPU per minute, s", Figure::IdleCpu, 2},
    {"resident memory playing, MiB", Figure::RssPlaying, 1, {Gst, Mpg123, Vlc}, "<= 70", 70},
    {"  of it shared-library pages, MiB", Figure::LibrariesPlaying, 1, {Gst, Mpg123, Vlc}},
    {"  of it the rest (private), MiB", Figure::RestPlaying, 1, {Gst, Mpg123, Vlc}, "<= 30", 30},
    {"resident memory idle, MiB", Figure::RssIdle, 1},
    {"  of it shared-library pages, MiB", Figure::LibrariesIdle, 1},
    {"gaps of 20 ms or more per minute", Figure::Gaps, 1, {Gst, Gst200, Mpg123, Vlc}},
    {"  beside stress-ng --cpu (2 x cores)", Figure::GapsLoaded, 1, {Gst, Gst200, Mpg123, Vlc}},
    {"gaps from five 400 ms stalls", Figure::StallGaps, 0, {Gst, Gst200, Mpg123, Vlc}, "none", 0},
    {"  the longest of them, ms", Figure::StallLongest, 0, {Gst, Gst200, Mpg123, Vlc}},
    {"Knob1 turned -> heard, ms", Figure::MasterKnobHeard, 0, {}, "<= 250 ms", 250},
    {"Knob2 turned -> heard, ms", Figure::ChannelKnobHeard, 0, {}, "<= 250 ms", 250},
    {"booster clicked -> heard, ms", Figure::BoosterHeard, 0, {}, "<= 1500 ms (buffer)", 1500},
    {"first sample at the sound server, ms", Figure::FirstSound, 0, {Gst, Mpg123, Vlc}, "<= 300 ms", 300},
};

// The busiest threads over a window, by name (threads of one name summed;
// the main thread apart, since unnamed threads carry the program's name).
QString busiestThreads(pid_t pid, const std::map<pid_t, ThreadTime> &before, const std::map<pid_t, ThreadTime> &after,
                       double seconds)
{
    std::map<QString, double> byName;
    for (const auto &[tid, time] : after) {
        const auto earlier = before.find(tid);
        const QString name = tid == pid ? QStringLiteral("main thread") : time.name;
        byName[name] += time.cpuSeconds - (earlier == before.end() ? 0 : earlier->second.cpuSeconds);
    }
    std::vector<std::pair<double, QString>> ranked;
    for (const auto &[name, cpu] : byName)
        ranked.emplace_back(cpu * 60 / seconds, name);
    std::sort(ranked.begin(), ranked.end(), std::greater<>());
    QStringList parts;
    for (size_t i = 0; i < std::min<size_t>(ranked.size(), 6); ++i)
        parts.append(QStringLiteral("%1 %2").arg(ranked[i].second).arg(ranked[i].first, 0, 'f', 2));
    return parts.join(QStringLiteral(", "));
}

class Bench
{
public:
    Bench(const Options &options, MonitorCapture &capture) : m_options(options), m_capture(capture) {}

    void checkRealTime();
    // A loaded round runs beside stress-ng and measures the players' gaps only.
    void runRound(int round, bool loaded);
    void report() const;

private:
    struct Peer
    {
        QString name;
        QString executable;
        QStringList arguments;
        // A Qt program on the display, measured without sound.
        bool window = false;
    };

    void runProgram(const QString &name, const QString &path, int round);
    void runPeer(const Peer &peer, int round);
    void runWindowPeer(const Peer &peer, int round);
    void probeServer();
    void measureIdle(pid_t pid, const QString &name, int round);
    // False when the player stopped playing meanwhile.
    bool measurePlaying(pid_t pid, const QString &name, int round);
    void measureStalls(pid_t pid, const QString &name, int round);
    void measureControls(const QString &window, const QString &name, int round);
    // Ms from at until the change it began was heard, or none.
    [[nodiscard]] std::optional<double> heardAfter(Clock::time_point at, bool treble);
    [[nodiscard]] static QString recordWindowThread(Series &series, int round, const ThreadSample &before,
                                                    const ThreadSample &after, double seconds);
    void finish(QProcess &player);
    [[nodiscard]] QProcessEnvironment environment(const QString &home) const;
    void startLogged(QProcess &player, const QString &name, int round) const;
    [[nodiscard]] std::vector<Peer> peers() const;
    [[nodiscard]] std::vector<double> valuesOf(const QString &player, Figure figure) const;
    [[nodiscard]] double medianOf(const QString &player, Figure figure) const;
    [[nodiscard]] double ratioOf(const QString &player, Figure figure, const QString &peer, Figure peerFigure) const;
    void printRow(const Row &row, const QString &player) const;
    void printRounds() const;

    const Options &m_options;
    MonitorCapture &m_capture;
    std::map<QString, Series> m_series;
    int m_round = 0;
    bool m_loaded = false;
};

QProcessEnvironment Bench::environment(const QString &home) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + u"/run");
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("ICECAST_ADMIN_PASSWORD"));
    return env;
}

void Bench::startLogged(QProcess &player, const QString &name, int round) const
{
    player.setProcessChannelMode(QProcess::MergedChannels);
    player.setStandardOutputFile(QStringLiteral("%1/logs/%2-round%3.log").arg(m_options.work, name).arg(round + 1));
    player.setStandardInputFile(QProcess::nullDevice());
    player.start();
}

std::vector<Bench::Peer> Bench::peers() const
{
    const QString url = m_options.mount.stream.toString();
    const auto pipeline = [](const char *text) { return QString::fromLatin1(text).split(u' '); };
    std::vector<Peer> all{
        // The program's elements, and the decoder the program gives MP3,
        // with its level element's interval (souphttpsrc asks for the ICY
        // metadata, as the program does, so icydemux takes it out).
        {Gst, QStringLiteral("gst-launch-1.0"),
         QStringList{QStringLiteral("-q"), QStringLiteral("souphttpsrc"), QStringLiteral("location=") + url}
             + pipeline("! icydemux ! mpegaudioparse ! mpg123audiodec ! audioconvert ! audioresample ! "
                        "equalizer-nbands num-bands=3 ! level interval=20000000 ! volume ! pulsesink")
             + pipeline(SinkBuffer)},
        {Gst200, QStringLiteral("gst-launch-1.0"),
         QStringList{QStringLiteral("-q"), QStringLiteral("souphttpsrc"), QStringLiteral("location=") + url}
             + pipeline("! icydemux ! mpegaudioparse ! mpg123audiodec ! audioconvert ! audioresample ! "
                        "equalizer-nbands num-bands=3 ! level interval=20000000 ! volume ! pulsesink")},
        {Mpg123, QStringLiteral("mpg123"), {QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("pulse"), url}},
    };
    const QString cvlc = QStandardPaths::findExecutable(QStringLiteral("cvlc"));
    if (!cvlc.isEmpty()) {
        Peer vlc{Vlc, cvlc, {QStringLiteral("-I"), QStringLiteral("dummy"), QStringLiteral("--no-video"),
                             QStringLiteral("--aout"), QStringLiteral("pulse"), QStringLiteral("-q"), url}};
        // VLC refuses to run as root.
        if (geteuid() == 0) {
            vlc.arguments = QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                        QStringLiteral("--clear-groups"), cvlc}
                            + vlc.arguments;
            vlc.executable = QStringLiteral("setpriv");
        }
        all.push_back(vlc);
    }
    all.push_back({QtTimer, m_options.qtPeer, {QStringLiteral("timer")}, true});
    all.push_back({QtMeters, m_options.qtPeer, {QStringLiteral("meters")}, true});
    return all;
}

void Bench::checkRealTime()
{
    const QString tone = m_options.work + u"/tone10s.wav";
    if (!writeTone(tone, 10)) {
        print("sound server check: cannot write %s\n", qPrintable(tone));
        return;
    }
    m_capture.arm();
    const Clock::time_point start = Clock::now();
    QProcess paplay;
    paplay.start(QStringLiteral("paplay"), {QStringLiteral("--latency-msec=50"), tone});
    paplay.waitForFinished(60000);
    const Clock::time_point end = Clock::now();
    const std::optional<Clock::time_point> first = m_capture.waitForSound(0s);
    (void)m_capture.waitForSilence(300ms, 5s);
    const std::optional<Clock::time_point> last = m_capture.lastSound();
    if (!first || !last) {
        print("sound server check: the 10 s sound never reached the monitor: the figures below are void\n");
        return;
    }
    const double span = secondsBetween(*first, *last);
    const bool realTime = span > 9.5 && span < 10.5;
    print("sound server check: a 10 s sound lasted %.2f s from its first to its last sample at the monitor "
          "(paplay ran %.2f s): %s\n",
          span, secondsBetween(start, end),
          realTime ? "the null sink consumes at real time" : "NOT real time, the figures below are void");
}

void Bench::probeServer()
{
    const std::optional<ServerTimes> times = tonvista::bench::probeServer(m_options.mount, BurstBytes);
    if (!times)
        return;
    Series &server = m_series[QStringLiteral("server")];
    server[Figure::ServerFirstByte][m_round] = times->firstByteMs;
    server[Figure::ServerBurst][m_round] = times->burstMs;
    print("  server      first byte %.0f ms, first 64 kB at %.0f ms\n", times->firstByteMs, times->burstMs);
}

void Bench::runRound(int round, bool loaded)
{
    m_round = round;
    m_loaded = loaded;
    QProcess stress;
    if (loaded) {
        const QString workers = QString::number(2 * std::thread::hardware_concurrency());
        stress.setProgram(QStringLiteral("stress-ng"));
        stress.setArguments({QStringLiteral("--cpu"), workers, QStringLiteral("--quiet")});
        stress.setStandardOutputFile(QProcess::nullDevice());
        stress.setStandardErrorFile(QProcess::nullDevice());
        stress.start();
        if (!stress.waitForStarted()) {
            print("loaded round %d: stress-ng did not start\n", round + 1 - m_options.rounds);
            return;
        }
        // The load average follows the load by a minute; the workers are busy at once.
        std::this_thread::sleep_for(2s);
        print("loaded round %d of %d, beside stress-ng --cpu %s (load average %s)\n", round + 1 - m_options.rounds,
              m_options.loadedRounds, qPrintable(workers), qPrintable(loadAverage().join(u' ')));
    } else {
        const QStringList load = loadAverage();
        m_series[QStringLiteral("load")][Figure::PlayCpu][round] = load.value(0).toDouble();
        print("round %d of %d (load average %s)\n", round + 1, m_options.rounds, qPrintable(load.join(u' ')));
        probeServer();
    }
    // Interleaved: each round starts with the next player.
    std::vector<Peer> others = peers();
    if (loaded)
        std::erase_if(others, [](const Peer &peer) { return peer.window; });
    const int programs = m_options.before.isEmpty() ? 1 : 2;
    std::vector<int> order(others.size() + size_t(programs));
    std::iota(order.begin(), order.end(), 1 - programs);
    std::rotate(order.begin(), order.begin() + round % int(order.size()), order.end());
    for (const int which : order) {
        if (which == 0)
            runProgram(Program, m_options.program, round);
        else if (which < 0)
            runProgram(Before, m_options.before, round);
        else if (others.at(size_t(which - 1)).window)
            runWindowPeer(others.at(size_t(which - 1)), round);
        else
            runPeer(others.at(size_t(which - 1)), round);
        std::this_thread::sleep_for(1s);
    }
    if (loaded) {
        stress.terminate();
        if (!stress.waitForFinished(10000)) {
            stress.kill();
            stress.waitForFinished(5000);
        }
    }
}

void Bench::runProgram(const QString &name, const QString &path, int round)
{
    Series &series = m_series[name];
    const QString home = QStringLiteral("%1/home-%2-round%3").arg(m_options.work, name).arg(round + 1);
    if (!copyTree(m_options.homeTemplate, home)) {
        print("  %-11s cannot prepare %s\n", qPrintable(name), qPrintable(home));
        return;
    }
    // Idle and playing are measured with the coarse recording (see
    // MonitorCapture), the first sample with the fine one.
    (void)m_capture.record(MonitorCapture::Resolution::Coarse);
    QProcess player;
    player.setProgram(path);
    player.setProcessEnvironment(environment(home));
    startLogged(player, name, round);
    const pid_t pid = pid_t(player.processId());
    const std::optional<QString> window = waitForWindow(pid, WindowTitle, WindowTimeout);
    const std::optional<QPoint> button = controlCentre(m_options.form, PlayButton);
    if (!window || !button) {
        print("  %-11s %s\n", qPrintable(name), window ? "play button not found in the window definition"
                                          : "the window did not show (see logs/)");
        finish(player);
        return;
    }
    std::this_thread::sleep_for(Settle);
    if (!m_loaded)
        measureIdle(pid, name, round);
    if (!m_capture.record(MonitorCapture::Resolution::Fine))
        print("  the monitor recording did not restart\n");
    m_capture.arm();
    const bool clicked = clickAt(*window, *button);
    const Clock::time_point click = Clock::now();
    const std::optional<Clock::time_point> sound = clicked ? m_capture.waitForSound(SoundTimeout) : std::nullopt;
    if (!sound) {
        print("  %-11s %s\n", qPrintable(name), clicked ? "no sound within 20 s of the click (see logs/)" : "click failed");
        finish(player);
        return;
    }
    const double latency = secondsBetween(click, *sound) * 1000;
    (void)m_capture.record(MonitorCapture::Resolution::Coarse);
    // As a user's hand leaves the button: no hover look or tooltip while
    // playing is measured.
    (void)movePointerAway();
    if (!m_loaded)
        series[Figure::FirstSound][round] = latency;
    print("  %-11s click → first sample %.0f ms\n", qPrintable(name), latency);
    if (measurePlaying(pid, name, round) && !m_loaded) {
        measureStalls(pid, name, round);
        measureControls(*window, name, round);
    }
    finish(player);
}

void Bench::runPeer(const Peer &peer, int round)
{
    Series &series = m_series[peer.name];
    QProcess player;
    player.setProgram(peer.executable);
    player.setArguments(peer.arguments);
    player.setProcessEnvironment(environment(m_options.work + (peer.name == Vlc ? u"/vlc-home" : u"/peer-home")));
    m_capture.arm();
    const Clock::time_point start = Clock::now();
    startLogged(player, peer.name, round);
    const std::optional<Clock::time_point> sound =
        player.waitForStarted() ? m_capture.waitForSound(SoundTimeout) : std::nullopt;
    if (!sound) {
        print("  %-11s no sound within 20 s of its start (see logs/)\n", qPrintable(peer.name));
        finish(player);
        return;
    }
    const double latency = secondsBetween(start, *sound) * 1000;
    (void)m_capture.record(MonitorCapture::Resolution::Coarse);
    if (!m_loaded)
        series[Figure::FirstSound][round] = latency;
    print("  %-11s process start → first sample %.0f ms\n", qPrintable(peer.name), latency);
    if (measurePlaying(pid_t(player.processId()), peer.name, round) && !m_loaded)
        measureStalls(pid_t(player.processId()), peer.name, round);
    finish(player);
}

// A Qt peer: its window shown, then its window thread over as long as a
// player's playing is measured.
void Bench::runWindowPeer(const Peer &peer, int round)
{
    Series &series = m_series[peer.name];
    QProcess program;
    program.setProgram(peer.executable);
    program.setArguments(peer.arguments);
    program.setProcessEnvironment(environment(m_options.work + u"/peer-home"));
    startLogged(program, peer.name, round);
    const pid_t pid = pid_t(program.processId());
    const QString title = peer.arguments.value(0) == u"meters" ? QStringLiteral("Qt peer meters")
                                                                : QStringLiteral("Qt peer timer");
    if (!program.waitForStarted() || !waitForWindow(pid, title, WindowTimeout)) {
        print("  %-11s the window did not show (see logs/)\n", qPrintable(peer.name));
        finish(program);
        return;
    }
    std::this_thread::sleep_for(WarmUp);
    const std::optional<ThreadSample> before = threadSample(pid, pid);
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(m_options.playSeconds));
    const std::optional<ThreadSample> after = threadSample(pid, pid);
    const std::optional<ResidentMemory> memory = residentMemory(pid);
    const double seconds = secondsBetween(start, Clock::now());
    if (!before || !after || !memory) {
        print("  %-11s ended during the measurement (see logs/)\n", qPrintable(peer.name));
        finish(program);
        return;
    }
    series[Figure::RssPlaying][round] = memory->totalMiB;
    print("  %-11s window thread %s; resident %.1f MiB\n", qPrintable(peer.name),
          qPrintable(recordWindowThread(series, round, *before, *after, seconds).mid(16)), memory->totalMiB);
    finish(program);
}

void Bench::measureIdle(pid_t pid, const QString &name, int round)
{
    Series &series = m_series[name];
    const std::optional<ThreadSample> before = threadSample(pid, pid);
    const std::map<pid_t, ThreadTime> threadsBefore = threadTimes(pid);
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(m_options.idleSeconds));
    const std::optional<ThreadSample> after = threadSample(pid, pid);
    const std::map<pid_t, ThreadTime> threadsAfter = threadTimes(pid);
    const std::optional<ResidentMemory> memory = residentMemory(pid);
    const double seconds = secondsBetween(start, Clock::now());
    if (!before || !after || threadsAfter.empty() || !memory) {
        print("  %-11s ended while idle (see logs/)\n", qPrintable(name));
        return;
    }
    const double wakeUps = double(after->voluntarySwitches - before->voluntarySwitches) / seconds;
    const double windowCpu = (after->cpuSeconds - before->cpuSeconds) * 60 / seconds;
    const double cpu = cpuBetween(threadsBefore, threadsAfter) * 60 / seconds;
    series[Figure::IdleWakeups][round] = wakeUps;
    series[Figure::IdleWindowCpu][round] = windowCpu;
    series[Figure::IdleCpu][round] = cpu;
    series[Figure::RssIdle][round] = memory->totalMiB;
    series[Figure::LibrariesIdle][round] = memory->libraryMiB;
    print("  %-11s idle: window thread %.1f wake-ups/s, %.2f s CPU/min (process %.2f s/min); "
          "resident %.1f MiB (libraries %.1f)\n",
          qPrintable(name), wakeUps, windowCpu, cpu, memory->totalMiB, memory->libraryMiB);
}

bool Bench::measurePlaying(pid_t pid, const QString &name, int round)
{
    Series &series = m_series[name];
    const bool windowThread = name == Program || name == Before;
    std::this_thread::sleep_for(WarmUp);
    const std::optional<ThreadSample> before = threadSample(pid, pid);
    const std::map<pid_t, ThreadTime> threadsBefore = threadTimes(pid);
    (void)m_capture.takeGaps();
    const Clock::time_point start = Clock::now();
    // One title change in the middle, as a station announces a new song.
    const auto half = std::chrono::milliseconds(m_options.playSeconds * 500);
    std::this_thread::sleep_for(half);
    (void)setTitle(m_options.mount, QStringLiteral("Bench tone - round %1, second part").arg(round + 1));
    std::this_thread::sleep_for(half);
    const std::optional<ThreadSample> after = threadSample(pid, pid);
    const std::optional<ResidentMemory> memory = residentMemory(pid);
    const std::map<pid_t, ThreadTime> threadsAfter = threadTimes(pid);
    const Clock::time_point end = Clock::now();
    const std::optional<Clock::time_point> heard = m_capture.lastSound();
    // The coarse recording hears a second late, so its gaps are of the
    // window a second earlier: as long.
    const MonitorCapture::Gaps gaps = m_capture.takeGaps();
    if (threadsAfter.empty() || !memory || !heard || end - *heard > 2500ms) {
        print("  %-11s stopped playing during the measurement (see logs/)\n", qPrintable(name));
        return false;
    }
    const double seconds = secondsBetween(start, end);
    const double cpu = cpuBetween(threadsBefore, threadsAfter) * 60 / seconds;
    const double gapsPerMinute = gaps.count * 60 / seconds;
    if (m_loaded) {
        series[Figure::GapsLoaded][round] = gapsPerMinute;
        print("  %-11s playing beside the load: %d gaps (%.1f per minute, the longest %.0f ms); %.2f s CPU/min\n",
              qPrintable(name), gaps.count, gapsPerMinute, gaps.longestMs, cpu);
        return true;
    }
    series[Figure::PlayCpu][round] = cpu;
    series[Figure::RssPlaying][round] = memory->totalMiB;
    series[Figure::LibrariesPlaying][round] = memory->libraryMiB;
    series[Figure::RestPlaying][round] = memory->restMiB();
    series[Figure::Gaps][round] = gapsPerMinute;
    const QString windowText =
        windowThread && before && after ? recordWindowThread(series, round, *before, *after, seconds) : QString();
    if (windowThread && series[Figure::WindowCpu].count(round))
        series[Figure::OtherCpu][round] = cpu - series[Figure::WindowCpu][round];
    print("  %-11s playing: %.2f s CPU/min%s; resident %.1f MiB (libraries %.1f); %d gaps (%.1f per minute, "
          "the longest %.0f ms)\n",
          qPrintable(name), cpu, qPrintable(windowText), memory->totalMiB, memory->libraryMiB, gaps.count,
          gapsPerMinute, gaps.longestMs);
    print("  %-11s threads, s CPU/min: %s\n", "", qPrintable(busiestThreads(pid, threadsBefore, threadsAfter, seconds)));
    return true;
}

// The whole process stopped (SIGSTOP) for 400 ms and let go (SIGCONT), five
// times: what the sound server heard meanwhile.
void Bench::measureStalls(pid_t pid, const QString &name, int round)
{
    (void)m_capture.takeGaps();
    for (int i = 0; i < Stalls; ++i) {
        kill(pid, SIGSTOP);
        std::this_thread::sleep_for(StallLength);
        kill(pid, SIGCONT);
        std::this_thread::sleep_for(BetweenStalls);
    }
    if (!m_capture.waitForTime(Clock::now(), 5s)) {
        print("  %-11s the monitor recording ended during the stalls\n", qPrintable(name));
        return;
    }
    const MonitorCapture::Gaps gaps = m_capture.takeGaps();
    Series &series = m_series[name];
    series[Figure::StallGaps][round] = gaps.count;
    series[Figure::StallLongest][round] = gaps.longestMs;
    print("  %-11s five 400 ms stalls: %d gaps, the longest %.0f ms\n", qPrintable(name), gaps.count, gaps.longestMs);
}

// A change begun at `at` (a knob turned, the booster switched) as heard at
// the sound server: the level (or, for the booster, the treble's) of the 10
// ms windows around it.
std::optional<double> Bench::heardAfter(Clock::time_point at, bool treble)
{
    if (!m_capture.waitForTime(at + ChangeSettles, ChangeSettles + 5s))
        return std::nullopt;
    const std::vector<MonitorCapture::Window> windows = m_capture.windows(at - 1200ms, at + ChangeSettles);
    const auto level = [treble](const MonitorCapture::Window &w) {
        return 20 * std::log10(std::max(1e-6, treble ? w.trebleRms : w.rms));
    };
    std::vector<double> before, after;
    for (const MonitorCapture::Window &w : windows) {
        if (w.end < at - 100ms)
            before.push_back(level(w));
        else if (w.end > at + ChangeSettles - 1s)
            after.push_back(level(w));
    }
    const double from = median(before), to = median(after);
    if (std::isnan(from) || std::isnan(to) || std::abs(to - from) < 2)
        return std::nullopt;
    const double middle = (from + to) / 2;
    const double sign = to > from ? 1 : -1;
    for (size_t i = 0; i + ChangeHeldWindows <= windows.size(); ++i) {
        if (windows[i].end < at)
            continue;
        bool held = true;
        for (size_t j = i; j < i + ChangeHeldWindows && held; ++j)
            held = (level(windows[j]) - middle) * sign > 0;
        if (held)
            return std::chrono::duration<double, std::milli>(windows[i].end - at).count();
    }
    return std::nullopt;
}

// Knob1, then Knob2 turned down as a user drags them, then the booster
// switched on, each timed until heard. With the fine recording, whose 10 ms
// fragments make the null sink render (and so apply a stream's volume) in
// 10 ms steps, as a sound card's server does.
void Bench::measureControls(const QString &window, const QString &name, int round)
{
    if (!m_capture.record(MonitorCapture::Resolution::Fine)) {
        print("  the monitor recording did not restart\n");
        return;
    }
    std::this_thread::sleep_for(1500ms);
    Series &series = m_series[name];
    const auto measure = [&](Figure figure, const char *what, const QString &control, auto act, bool treble) {
        const std::optional<QRect> place = controlRect(m_options.form, control);
        if (!place || !act(place->center())) {
            print("  %-11s %s: not done\n", qPrintable(name), what);
            return;
        }
        const Clock::time_point at = Clock::now();
        const std::optional<double> heard = heardAfter(at, treble);
        if (heard)
            series[figure][round] = *heard;
        print("  %-11s %s -> heard: %s ms\n", qPrintable(name), what,
              heard ? qPrintable(QString::number(*heard, 'f', 0)) : "no change heard");
        std::this_thread::sleep_for(500ms);
    };
    measure(Figure::MasterKnobHeard, "Knob1 turned down", QStringLiteral("Knob1"),
            [&](QPoint at) { return dragDown(window, at, MasterTurn); }, false);
    measure(Figure::ChannelKnobHeard, "Knob2 turned down", QStringLiteral("Knob2"),
            [&](QPoint at) { return dragDown(window, at, ChannelTurn); }, false);
    measure(Figure::BoosterHeard, "booster on", QStringLiteral("Command1"),
            [&](QPoint at) { return clickAt(window, at); }, true);
    (void)movePointerAway();
    (void)m_capture.record(MonitorCapture::Resolution::Coarse);
}

// The window thread's share of a playing window, recorded and as text.
QString Bench::recordWindowThread(Series &series, int round, const ThreadSample &before, const ThreadSample &after,
                                  double seconds)
{
    const double cpu = (after.cpuSeconds - before.cpuSeconds) * 60 / seconds;
    const long long switches = after.voluntarySwitches + after.involuntarySwitches - before.voluntarySwitches
                               - before.involuntarySwitches;
    series[Figure::WindowCpu][round] = cpu;
    series[Figure::WindowSwitches][round] = double(switches) / seconds;
    return QStringLiteral(" (window thread %1 s, %2 context switches/s)")
        .arg(cpu, 0, 'f', 2)
        .arg(double(switches) / seconds, 0, 'f', 0);
}

void Bench::finish(QProcess &player)
{
    if (player.state() != QProcess::NotRunning) {
        player.terminate();
        if (!player.waitForFinished(5000)) {
            player.kill();
            player.waitForFinished(5000);
        }
    }
    if (!m_capture.record(MonitorCapture::Resolution::Fine))
        print("  the monitor recording did not restart\n");
    if (!m_capture.waitForSilence(300ms, 5s))
        print("  the sound server did not fall silent after the player ended\n");
}

std::vector<double> Bench::valuesOf(const QString &player, Figure figure) const
{
    std::vector<double> values;
    const auto series = m_series.find(player);
    if (series == m_series.end())
        return values;
    const auto byRound = series->second.find(figure);
    if (byRound != series->second.end()) {
        for (const auto &[round, value] : byRound->second)
            values.push_back(value);
    }
    return values;
}

double Bench::medianOf(const QString &player, Figure figure) const
{
    return median(valuesOf(player, figure));
}

// The median of the rounds' own ratios of the program's figure to a peer's.
double Bench::ratioOf(const QString &player, Figure figure, const QString &peer, Figure peerFigure) const
{
    const auto own = m_series.find(player);
    const auto other = m_series.find(peer);
    if (own == m_series.end() || other == m_series.end())
        return qQNaN();
    const auto ownValues = own->second.find(figure);
    const auto peerValues = other->second.find(peerFigure);
    if (ownValues == own->second.end() || peerValues == other->second.end())
        return qQNaN();
    std::vector<double> ratios;
    for (const auto &[round, value] : ownValues->second) {
        const auto peerValue = peerValues->second.find(round);
        if (peerValue != peerValues->second.end() && peerValue->second > 0)
            ratios.push_back(value / peerValue->second);
    }
    return median(ratios);
}

void Bench::printRow(const Row &row, const QString &player) const
{
    const std::vector<double> values = valuesOf(player, row.figure);
    QString own = text(median(values), row.decimals);
    if (values.size() > 1) {
        own += QStringLiteral(" (%1-%2)").arg(text(*std::min_element(values.begin(), values.end()), row.decimals),
                                             text(*std::max_element(values.begin(), values.end()), row.decimals));
    }
    const Figure peerFigure = row.peerFigure.value_or(row.figure);
    QStringList cells;
    QStringList ratios;
    for (const QString &peer : Peers) {
        const bool shown = row.peers.contains(peer);
        cells << (shown ? text(medianOf(peer, peerFigure), row.decimals) : QString());
        if (shown && !peer.startsWith(u"qt-") == !row.peers.constFirst().startsWith(u"qt-"))
            ratios << text(ratioOf(player, row.figure, peer, peerFigure), 2);
    }
    const double measured =
        row.limitPeer.isEmpty() ? median(values) : ratioOf(player, row.figure, row.limitPeer, peerFigure);
    const char *verdict = !*row.target || std::isnan(measured) ? "" : measured <= row.limit ? "met" : "not met";
    const QString label = player == Program ? QString::fromLatin1(row.label) : QStringLiteral("    (before)");
    print("%-38s %-18s %9s %9s %9s %9s %9s %9s  %-18s %-19s %s\n", qPrintable(label), qPrintable(own),
          qPrintable(cells[0]), qPrintable(cells[1]), qPrintable(cells[2]), qPrintable(cells[3]), qPrintable(cells[4]),
          qPrintable(cells[5]),
          qPrintable(ratios.join(u" / ")), row.target, verdict);
}

// Each round's load and the ratios the targets are set as.
void Bench::printRounds() const
{
    print("\nper round: load average (1 min); window thread s/min tonvista, qt-timer, qt-meters and the ratios; "
          "other threads / gst-launch; CPU / vlc\n");
    const auto at = [this](const QString &player, Figure figure, int round) {
        const auto series = m_series.find(player);
        if (series == m_series.end())
            return qQNaN();
        const auto values = series->second.find(figure);
        if (values == series->second.end())
            return qQNaN();
        const auto value = values->second.find(round);
        return value == values->second.end() ? qQNaN() : value->second;
    };
    for (int round = 0; round < m_options.rounds; ++round) {
        for (const QString &player : {Program, Before}) {
            if (m_series.find(player) == m_series.end())
                continue;
            const double window = at(player, Figure::WindowCpu, round);
            const double timer = at(QtTimer, Figure::WindowCpu, round);
            const double meters = at(QtMeters, Figure::WindowCpu, round);
            const double other = at(player, Figure::OtherCpu, round);
            const double gst = at(Gst, Figure::PlayCpu, round);
            const double cpu = at(player, Figure::PlayCpu, round);
            const double vlc = at(Vlc, Figure::PlayCpu, round);
            print("  round %d %-8s load %s; window %s, %s, %s: %s x timer, %s x meters; other %s / %s = %s; "
                  "CPU %s / %s = %s\n",
                  round + 1, qPrintable(player), qPrintable(text(at(QStringLiteral("load"), Figure::PlayCpu, round), 2)),
                  qPrintable(text(window, 2)), qPrintable(text(timer, 2)), qPrintable(text(meters, 2)),
                  qPrintable(text(window / timer, 2)), qPrintable(text(window / meters, 2)),
                  qPrintable(text(other, 2)), qPrintable(text(gst, 2)), qPrintable(text(other / gst, 2)),
                  qPrintable(text(cpu, 2)), qPrintable(text(vlc, 2)), qPrintable(text(cpu / vlc, 2)));
        }
    }
}

void Bench::report() const
{
    print("\nmedian of %d round(s), tonvista with its range; ratios: the median of the rounds' own ratios of "
          "tonvista to each peer shown\n",
          m_options.rounds);
    print("%-38s %-18s %9s %9s %9s %9s %9s %9s  %-18s %-19s\n", "figure", "tonvista", "gst-launch", "gst-200ms",
          "mpg123", "vlc",
          "qt-timer", "qt-meters", "ratios", "target");
    const bool before = m_series.find(Before) != m_series.end();
    for (const Row &row : Table) {
        printRow(row, Program);
        if (before)
            printRow(row, Before);
    }
    if (m_series.find(Vlc) == m_series.end())
        print("  VLC not installed\n");
    print("  (tonvista from the click on play, the peers from their process start; the server's first byte "
          "%s ms, its first 64 kB at %s ms)\n",
          qPrintable(text(medianOf(QStringLiteral("server"), Figure::ServerFirstByte), 0)),
          qPrintable(text(medianOf(QStringLiteral("server"), Figure::ServerBurst), 0)));
    printRounds();
}

std::optional<Options> parseOptions(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Playing bench; started by bench/live/run.sh."));
    parser.addHelpOption();
    const QCommandLineOption program(QStringLiteral("program"), QStringLiteral("The player."), QStringLiteral("path"));
    const QCommandLineOption before(QStringLiteral("before"),
                                    QStringLiteral("Another build of the player, measured in the same rounds."),
                                    QStringLiteral("path"));
    const QCommandLineOption qtPeer(QStringLiteral("qt-peer"), QStringLiteral("The Qt peer (bench_live_qtpeer)."),
                                    QStringLiteral("path"));
    const QCommandLineOption form(QStringLiteral("form"), QStringLiteral("Its main window's definition."),
                                  QStringLiteral("path"));
    const QCommandLineOption home(QStringLiteral("home"), QStringLiteral("HOME to copy for each round."),
                                  QStringLiteral("dir"));
    const QCommandLineOption work(QStringLiteral("work"), QStringLiteral("Folder for homes and logs."),
                                  QStringLiteral("dir"));
    const QCommandLineOption monitor(QStringLiteral("monitor"), QStringLiteral("Monitor source of the null sink."),
                                     QStringLiteral("name"));
    const QCommandLineOption stream(QStringLiteral("stream"), QStringLiteral("Stream address."), QStringLiteral("url"));
    const QCommandLineOption admin(QStringLiteral("admin"),
                                   QStringLiteral("Icecast admin user; the password is in ICECAST_ADMIN_PASSWORD."),
                                   QStringLiteral("user"));
    const QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("Rounds."), QStringLiteral("n"),
                                    QStringLiteral("3"));
    const QCommandLineOption loadedRounds(QStringLiteral("loaded-rounds"),
                                          QStringLiteral("Rounds beside stress-ng --cpu (2 x cores)."),
                                          QStringLiteral("n"), QStringLiteral("2"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("Seconds of playing measured."),
                                     QStringLiteral("s"), QStringLiteral("25"));
    const QCommandLineOption idle(QStringLiteral("idle"), QStringLiteral("Seconds of idle measured."),
                                  QStringLiteral("s"), QStringLiteral("10"));
    parser.addOptions(
        {program, before, qtPeer, form, home, work, monitor, stream, admin, rounds, loadedRounds, seconds, idle});
    parser.process(app);
    for (const QCommandLineOption &required : {program, qtPeer, form, home, work, monitor, stream, admin}) {
        if (!parser.isSet(required)) {
            std::fprintf(stderr, "missing --%s\n", qPrintable(required.names().constFirst()));
            return std::nullopt;
        }
    }
    Options options;
    options.program = parser.value(program);
    options.qtPeer = parser.value(qtPeer);
    options.before = parser.value(before);
    options.form = parser.value(form);
    options.homeTemplate = parser.value(home);
    options.work = parser.value(work);
    options.monitor = parser.value(monitor);
    options.mount.stream = QUrl(parser.value(stream));
    options.mount.admin = parser.value(admin);
    options.mount.password = qEnvironmentVariable("ICECAST_ADMIN_PASSWORD");
    options.rounds = std::max(1, parser.value(rounds).toInt());
    options.loadedRounds = std::max(0, parser.value(loadedRounds).toInt());
    options.playSeconds = std::max(4, parser.value(seconds).toInt());
    options.idleSeconds = std::max(2, parser.value(idle).toInt());
    return options;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const std::optional<Options> options = parseOptions(app);
    if (!options)
        return 2;
    QDir().mkpath(options->work + u"/logs");
    QDir().mkpath(options->work + u"/peer-home/run");
    // VLC runs as nobody when the bench runs as root.
    QDir().mkpath(options->work + u"/vlc-home/run");
    if (const passwd *nobody = geteuid() == 0 ? getpwnam("nobody") : nullptr) {
        for (const char *dir : {"/vlc-home", "/vlc-home/run"})
            (void)!chown(QFile::encodeName(options->work + QLatin1String(dir)).constData(), nobody->pw_uid,
                         nobody->pw_gid);
    }
    MonitorCapture capture(QStringLiteral("--device=") + options->monitor);
    if (!capture.record(MonitorCapture::Resolution::Fine)) {
        std::fprintf(stderr, "cannot record the monitor %s (parec)\n", qPrintable(options->monitor));
        return 1;
    }
    Bench bench(*options, capture);
    bench.checkRealTime();
    (void)setTitle(options->mount, QStringLiteral("Bench tone - first part"));
    print("%d rounds, %d s of playing and %d s of idle measured each, then %d rounds beside stress-ng\n",
          options->rounds, options->playSeconds, options->idleSeconds, options->loadedRounds);
    for (int round = 0; round < options->rounds; ++round)
        bench.runRound(round, false);
    for (int round = 0; round < options->loadedRounds; ++round)
        bench.runRound(options->rounds + round, true);
    bench.report();
    return 0;
}
