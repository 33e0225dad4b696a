/*
 * Records the sound server's output by forking parec with its standard output on a pipe, while a
 * reader thread turns the raw 16-bit stereo frames into times of sound, silence gaps and 10 ms
 * level windows. record() restarts the child and the reader, then blocks until the first read
 * lands or the pipe ends. readLoop hands whole frames to take(), which updates all shared state
 * under m_lock and notifies m_changed. The wait methods sleep on that condition variable and
 * recheck after every read. arm() and takeGaps() reset parts of the state between measurements.
 */
#include "tests/support/monitorcapture.h"

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <fcntl.h>
#include <cstdint>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>

namespace tonvista::testsupport {
namespace {

constexpr int BytesPerFrame = 4; // two channels of 16 bits
// At 44100 frames per second this is 882 frames of silence.
constexpr qsizetype GapFrames = MonitorCapture::Rate / 50; // 20 ms
// 441 frames per window.
constexpr int WindowFrames = MonitorCapture::Rate / 100;  // 10 ms
// 3000 windows of 10 ms make 30 s.
constexpr std::size_t KeptWindows = 3000;                 // 30 s

Clock::duration framesToDuration(qsizetype frames)
{
    // Computed in double seconds so counts under a second do not truncate to zero: 441 frames give
    // 10 ms.
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(frames) / MonitorCapture::Rate));
}

} // namespace

MonitorCapture::MonitorCapture(const QString &source) : m_source(source) {}

// Fails when pactl does not finish within 10 s or exits non-zero.
std::optional<int> MonitorCapture::streamOf(qint64 pid)
{
    QProcess pactl;
    pactl.setStandardErrorFile(QProcess::nullDevice());
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
    if (!pactl.waitForFinished(10000) || pactl.exitStatus() != QProcess::NormalExit || pactl.exitCode() != 0)
        return std::nullopt;
    // "Sink Input #N", then its properties, among them application.process.id = "PID".
    std::optional<int> found;
    // -1 until the first "Sink Input" header, so property lines before it match no stream.
    int current = -1;
    static const QRegularExpression input(QStringLiteral("^Sink Input #(\\d+)"));
    const QString owner = QStringLiteral("application.process.id = \"%1\"").arg(pid);
    for (const QString &line : QString::fromLocal8Bit(pactl.readAllStandardOutput()).split(u'\n')) {
        const QRegularExpressionMatch m = input.match(line);
        if (m.hasMatch())
            current = m.captured(1).toInt();
        else if (current >= 0 && line.trimmed() == owner)
            found = std::max(found.value_or(-1), current);
    }
    return found;
}

MonitorCapture::~MonitorCapture()
{
    stop();
}

void MonitorCapture::stop()
{
    if (m_pid > 0) {
        // Killing parec closes the pipe's write end, so the reader's read() returns 0 and the
        // thread ends. Joining before this would block on that read.
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    if (m_reader.joinable())
        m_reader.join();
}

bool MonitorCapture::record(Resolution resolution)
{
    // Ends any earlier child and reader first, so no old thread writes into the counters reset
    // below.
    stop();
    {
        const std::lock_guard guard(m_lock);
        m_reads = 0;
        m_ended = false;
    }
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    const QByteArray device = m_source.isEmpty() ? QByteArray("--device=@DEFAULT_MONITOR@") : m_source.toLocal8Bit();
    const QByteArray rate = "--rate=" + QByteArray::number(Rate);
    const char *latency = resolution == Resolution::Fine ? "--latency-msec=10" : "--latency-msec=1000";
    // The child points its standard output at the pipe, closes both ends, and runs parec; it exits
    // with 127 if exec fails.
    m_pid = fork();
    if (m_pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        // parec says so when a recorded stream ends; that is no news here.
        if (const int null = open("/dev/null", O_WRONLY); null >= 0)
            dup2(null, STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execlp("parec", "parec", device.constData(), "--raw", "--format=s16le", "--channels=2", rate.constData(),
               latency, static_cast<char *>(nullptr));
        _exit(127);
    }
    // The parent must drop the write end, or read() never sees end of file after parec exits.
    close(pipeFds[1]);
    if (m_pid < 0) {
        close(pipeFds[0]);
        return false;
    }
    m_reader = std::thread([this, fd = pipeFds[0]] { readLoop(fd); });
    std::unique_lock guard(m_lock);
    // True only when a read has arrived within 5 s and the pipe has not ended. A parec that fails
    // to start ends the pipe and gives false.
    return m_changed.wait_for(guard, std::chrono::seconds(5), [this] { return m_reads > 0 || m_ended; })
           && !m_ended;
}

void MonitorCapture::readLoop(int fd)
{
    QByteArray buffer(16384, Qt::Uninitialized);
    QByteArray carry; // a frame split between two reads
    for (;;) {
        // A return of 0 (end of file) or -1 (error) ends the loop.
        const ssize_t n = read(fd, buffer.data(), size_t(buffer.size()));
        if (n <= 0)
            break;
        const Clock::time_point arrived = Clock::now();
        carry.append(buffer.constData(), n);
        // The 1 to 3 bytes of a split frame stay in carry. For example, 16382 bytes pass 16380
        // (4095 frames) and keep 2 for the next read.
        const qsizetype whole = carry.size() - carry.size() % BytesPerFrame;
        take(carry.constData(), whole, arrived);
        carry.remove(0, whole);
    }
    close(fd);
    const std::lock_guard guard(m_lock);
    // Set under the lock and announced, so every wait returns instead of sleeping to its timeout.
    m_ended = true;
    m_changed.notify_all();
}

// The last frame of a read arrived when the read returned; earlier frames
// were rendered correspondingly earlier.
void MonitorCapture::take(const char *data, qsizetype bytes, Clock::time_point arrived)
{
    // Frame i is dated arrived less (frames-1-i) frame durations, so the read's last frame gets
    // arrived itself.
    const qsizetype frames = bytes / BytesPerFrame;
    const std::lock_guard guard(m_lock);
    ++m_reads;
    // Notified on every read, not only on sound, so waitForTime and waitForSilence recheck as data
    // comes in.
    m_changed.notify_all();
    qsizetype last = -1;
    for (qsizetype i = 0; i < frames; ++i) {
        std::int16_t left = 0, right = 0;
        std::memcpy(&left, data + i * BytesPerFrame, 2);
        std::memcpy(&right, data + i * BytesPerFrame + 2, 2);
        // Levels use the left channel only. m_previousLeft carries the difference across reads.
        const double l = left / 32768.0, d = (left - m_previousLeft) / 32768.0;
        m_previousLeft = left;
        m_sum += l * l;
        m_trebleSum += d * d;
        if (++m_windowFrames == WindowFrames) {
            // The window's end is the time of the frame that completes it.
            m_windows.push_back({arrived - framesToDuration(frames - 1 - i), std::sqrt(m_sum / WindowFrames),
                                 std::sqrt(m_trebleSum / WindowFrames)});
            if (m_windows.size() > KeptWindows)
                m_windows.pop_front();
            m_sum = m_trebleSum = 0;
            m_windowFrames = 0;
        }
        // A frame counts as silent only when both channels are exactly zero. While m_silentFrames
        // is -1, silence is not counted.
        if (left == 0 && right == 0) {
            if (m_silentFrames >= 0)
                ++m_silentFrames;
            continue;
        }
        // A gap counts only once sound follows. For example, 1764 silent frames then sound give
        // one gap of 40 ms.
        if (m_silentFrames >= GapFrames) {
            ++m_gaps.count;
            m_gaps.longestMs = std::max(m_gaps.longestMs, m_silentFrames * 1000.0 / Rate);
        }
        m_silentFrames = 0;
        if (!m_firstSound)
            m_firstSound = arrived - framesToDuration(frames - i);
        last = i;
    }
    if (last >= 0)
        m_lastSound = arrived - framesToDuration(frames - last);
    // Newest frame time, which waitForTime compares against.
    if (frames > 0)
        m_lastFrame = arrived;
}

void MonitorCapture::arm()
{
    const std::lock_guard guard(m_lock);
    // Leaves m_lastSound, the gaps and the windows as they are.
    m_firstSound.reset();
    // The silence before the next player's first sound is no gap.
    m_silentFrames = -1;
}

MonitorCapture::Gaps MonitorCapture::takeGaps()
{
    const std::lock_guard guard(m_lock);
    return std::exchange(m_gaps, Gaps{});
}

std::vector<MonitorCapture::Window> MonitorCapture::windows(Clock::time_point from, Clock::time_point to) const
{
    const std::lock_guard guard(m_lock);
    std::vector<Window> found;
    for (const Window &w : m_windows) {
        if (w.end >= from && w.end <= to)
            found.push_back(w);
    }
    return found;
}

std::optional<Clock::time_point> MonitorCapture::waitForSound(Clock::duration timeout)
{
    std::unique_lock guard(m_lock);
    // Empty on time-out, or when the recording ended before any sound.
    m_changed.wait_for(guard, timeout, [this] { return m_firstSound.has_value() || m_ended; });
    return m_firstSound;
}

bool MonitorCapture::waitForSilence(Clock::duration quiet, Clock::duration timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    std::unique_lock guard(m_lock);
    for (;;) {
        const Clock::time_point now = Clock::now();
        // Also true when no sound has been heard at all.
        if (!m_lastSound || now - *m_lastSound >= quiet)
            return true;
        if (now >= deadline || m_ended)
            return false;
        // Woken by each sound; otherwise the quiet time has passed.
        m_changed.wait_until(guard, std::min(deadline, *m_lastSound + quiet));
    }
}

bool MonitorCapture::waitForTime(Clock::time_point time, Clock::duration timeout)
{
    std::unique_lock guard(m_lock);
    // False when the recording ends first, even though the predicate then stops the wait.
    return m_changed.wait_for(guard, timeout, [&] { return (m_lastFrame && *m_lastFrame >= time) || m_ended; })
           && !m_ended;
}

std::optional<Clock::time_point> MonitorCapture::lastSound() const
{
    const std::lock_guard guard(m_lock);
    return m_lastSound;
}

} // namespace tonvista::testsupport
