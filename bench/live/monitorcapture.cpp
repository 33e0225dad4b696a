/*
 * Runs parec as a child process that writes raw 16-bit stereo to a pipe, while a reader thread
 * turns each read into sound times under m_lock. record restarts the child and the thread, then
 * waits for the first delivery. take updates the first and last sound times and counts dropouts,
 * and the wait methods sleep on m_changed, which take signals on every read and readLoop at end of
 * stream. arm has to come before waitForSound for a new first sound to be reported.
 */
#include "bench/live/monitorcapture.h"

#include <QByteArray>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace tonvista::bench {
namespace {

constexpr int BytesPerFrame = 4; // two channels of 16 bits
// 44100 / 50 = 882 silent frames make a dropout.
constexpr qsizetype DropoutFrames = MonitorCapture::Rate / 50; // 20 ms

Clock::duration framesToDuration(qsizetype frames)
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(frames) / MonitorCapture::Rate));
}

} // namespace

MonitorCapture::MonitorCapture(const QString &source) : m_source(source) {}

MonitorCapture::~MonitorCapture()
{
    stop();
}

void MonitorCapture::stop()
{
    if (m_pid > 0) {
        // Terminating parec closes the pipe's write end, so the reader's read returns 0 and its
        // thread can be joined.
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    if (m_reader.joinable())
        m_reader.join();
}

bool MonitorCapture::record(Resolution resolution)
{
    stop();
    {
        const std::lock_guard guard(m_lock);
        m_reads = 0;
        m_ended = false;
    }
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    const QByteArray device = "--device=" + m_source.toLocal8Bit();
    const QByteArray rate = "--rate=" + QByteArray::number(Rate);
    const char *latency = resolution == Resolution::Fine ? "--latency-msec=10" : "--latency-msec=1000";
    m_pid = fork();
    if (m_pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execlp("parec", "parec", device.constData(), "--raw", "--format=s16le", "--channels=2", rate.constData(),
               latency, static_cast<char *>(nullptr));
        // If exec fails, the child exits at once; the reader then sees end of stream, and record
        // returns false.
        _exit(127);
    }
    // The parent closes its write end so that end of stream reaches the reader when parec exits.
    close(pipeFds[1]);
    if (m_pid < 0) {
        close(pipeFds[0]);
        return false;
    }
    m_reader = std::thread([this, fd = pipeFds[0]] { readLoop(fd); });
    std::unique_lock guard(m_lock);
    // True only when the new parec delivered within 5 s and its stream had not ended by then.
    return m_changed.wait_for(guard, std::chrono::seconds(5), [this] { return m_reads > 0 || m_ended; })
           && !m_ended;
}

void MonitorCapture::readLoop(int fd)
{
    QByteArray buffer(16384, Qt::Uninitialized);
    QByteArray carry; // a frame split between two reads
    for (;;) {
        const ssize_t n = read(fd, buffer.data(), size_t(buffer.size()));
        if (n <= 0)
            break;
        const Clock::time_point arrived = Clock::now();
        carry.append(buffer.constData(), n);
        // Only whole 4-byte frames are passed on: with 10 bytes carried, 8 go to take and 2 wait
        // for the next read.
        const qsizetype whole = carry.size() - carry.size() % BytesPerFrame;
        take(carry.constData(), whole, arrived);
        carry.remove(0, whole);
    }
    close(fd);
    const std::lock_guard guard(m_lock);
    m_ended = true;
    m_changed.notify_all();
}

// The last frame of a read arrived when the read returned; earlier frames
// were rendered correspondingly earlier.
void MonitorCapture::take(const char *data, qsizetype bytes, Clock::time_point arrived)
{
    const qsizetype frames = bytes / BytesPerFrame;
    const std::lock_guard guard(m_lock);
    ++m_reads;
    m_changed.notify_all();
    qsizetype last = -1;
    for (qsizetype i = 0; i < frames; ++i) {
        std::int16_t left = 0, right = 0;
        std::memcpy(&left, data + i * BytesPerFrame, 2);
        std::memcpy(&right, data + i * BytesPerFrame + 2, 2);
        if (left == 0 && right == 0) {
            // At -1, after arm or before any sound, silence is not counted, so it can never become
            // a dropout.
            if (m_silentFrames >= 0)
                ++m_silentFrames;
            continue;
        }
        if (m_silentFrames >= DropoutFrames)
            ++m_dropouts;
        m_silentFrames = 0;
        if (!m_firstSound)
            m_firstSound = arrived - framesToDuration(frames - i);
        last = i;
    }
    if (last >= 0)
        m_lastSound = arrived - framesToDuration(frames - last);
}

void MonitorCapture::arm()
{
    const std::lock_guard guard(m_lock);
    m_firstSound.reset();
    // The silence before the next player's first sound is no dropout.
    m_silentFrames = -1;
}

int MonitorCapture::dropouts() const
{
    const std::lock_guard guard(m_lock);
    return m_dropouts;
}

std::optional<Clock::time_point> MonitorCapture::waitForSound(Clock::duration timeout)
{
    std::unique_lock guard(m_lock);
    m_changed.wait_for(guard, timeout, [this] { return m_firstSound.has_value() || m_ended; });
    return m_firstSound;
}

bool MonitorCapture::waitForSilence(Clock::duration quiet, Clock::duration timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    std::unique_lock guard(m_lock);
    for (;;) {
        const Clock::time_point now = Clock::now();
        // Never having heard sound counts as silence at once.
        if (!m_lastSound || now - *m_lastSound >= quiet)
            return true;
        if (now >= deadline || m_ended)
            return false;
        // Woken by each sound; otherwise the quiet time has passed.
        m_changed.wait_until(guard, std::min(deadline, *m_lastSound + quiet));
    }
}

std::optional<Clock::time_point> MonitorCapture::lastSound() const
{
    const std::lock_guard guard(m_lock);
    return m_lastSound;
}

} // namespace tonvista::bench
