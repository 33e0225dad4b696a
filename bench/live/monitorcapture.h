#pragma once

#include <QString>

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace tonvista::bench {

using Clock = std::chrono::steady_clock;

// Records the sound server's monitor source (parec, 16-bit stereo) on a
// thread of its own and tells when sound began and when it was last heard.
// A sample counts as sound when it is not zero: the null sink renders exact
// zeros while nothing plays.
class MonitorCapture
{
public:
    // Fine: 10 ms fragments, so a sample's time is known to about 10 ms; it
    // also makes the null sink render in 10 ms steps and wake its players as
    // often, which costs them several times their CPU: use it only while a
    // first sample is awaited. Coarse: 1 s fragments, which leave the
    // sink's timing to the players.
    enum class Resolution { Fine, Coarse };

    explicit MonitorCapture(const QString &source);
    ~MonitorCapture();
    MonitorCapture(const MonitorCapture &) = delete;
    MonitorCapture &operator=(const MonitorCapture &) = delete;

    // Restarts the recording; true once the new one delivers.
    [[nodiscard]] bool record(Resolution resolution);
    // Forgets the sound heard so far; waitForSound then waits for new sound.
    void arm();
    [[nodiscard]] std::optional<Clock::time_point> waitForSound(Clock::duration timeout);
    // True once nothing has been heard for quiet.
    [[nodiscard]] bool waitForSilence(Clock::duration quiet, Clock::duration timeout);
    [[nodiscard]] std::optional<Clock::time_point> lastSound() const;
    // Gaps of 20 ms or more of silence between sounds so far: a player that
    // could not keep the server fed.
    [[nodiscard]] int dropouts() const;

    static constexpr int Rate = 44100;

private:
    void stop();
    void readLoop(int fd);
    void take(const char *data, qsizetype bytes, Clock::time_point arrived);

    QString m_source;
    pid_t m_pid = -1;
    std::thread m_reader;
    // Guards what the reader writes: the times, the counts and m_ended.
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::optional<Clock::time_point> m_firstSound;
    std::optional<Clock::time_point> m_lastSound;
    qsizetype m_silentFrames = -1; // since the last sound; -1 before any
    int m_dropouts = 0;
    long long m_reads = 0; // of the running recording
    bool m_ended = false;
};

} // namespace tonvista::bench
