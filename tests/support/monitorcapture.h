#pragma once

#include <QString>

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tonvista::testsupport {

using Clock = std::chrono::steady_clock;

// Records a sound server's monitor source (parec, 16-bit stereo) on a
// thread of its own: when sound began, when it was last heard, the gaps in
// it and its level in 10 ms steps. A sample counts as sound when it is not
// zero: a null sink renders exact zeros while nothing plays. Each frame is
// dated by the read that brought it, less the frames that came after it in
// that read, so a reader held up for a while still dates what it then
// reads where it was rendered.
class MonitorCapture
{
public:
    // Fine: 10 ms fragments, so a sample's time is known to about 10 ms; it
    // also makes a null sink render in 10 ms steps and wake its players as
    // often, which costs them several times their CPU. Coarse: 1 s
    // fragments, which leave the sink's timing to the players.
    enum class Resolution { Fine, Coarse };

    // Gaps of 20 ms or more of silence between sounds.
    struct Gaps
    {
        int count = 0;
        double longestMs = 0;
    };

    // 10 ms of sound: its end, the RMS of the left channel and the RMS of
    // its sample-to-sample differences (which the treble dominates), both
    // of full scale 1.
    struct Window
    {
        Clock::time_point end;
        double rms = 0;
        double trebleRms = 0;
    };

    // source: parec's choice of what to record: "--device=NAME" (a monitor
    // source), "--monitor-stream=N" (one playing stream, after its volume);
    // empty for the default sink's monitor.
    explicit MonitorCapture(const QString &source = {});

    // The sound server's number of the stream that process pid plays (its
    // newest one), for "--monitor-stream=N"; none when it plays none or no
    // server answers.
    [[nodiscard]] static std::optional<int> streamOf(qint64 pid);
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
    // True once everything rendered up to time has been read.
    [[nodiscard]] bool waitForTime(Clock::time_point time, Clock::duration timeout);
    [[nodiscard]] std::optional<Clock::time_point> lastSound() const;
    // The gaps since the last call (or the start), and forgets them.
    [[nodiscard]] Gaps takeGaps();
    // The 10 ms windows that ended between from and to (the last 30 s are kept).
    [[nodiscard]] std::vector<Window> windows(Clock::time_point from, Clock::time_point to) const;

    static constexpr int Rate = 44100;

private:
    void stop();
    void readLoop(int fd);
    void take(const char *data, qsizetype bytes, Clock::time_point arrived);

    QString m_source;
    pid_t m_pid = -1;
    std::thread m_reader;
    // Guards what the reader writes: the times, the gaps, the windows, m_ended.
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::optional<Clock::time_point> m_firstSound;
    std::optional<Clock::time_point> m_lastSound;
    std::optional<Clock::time_point> m_lastFrame;
    qsizetype m_silentFrames = -1; // since the last sound; -1 before any
    Gaps m_gaps;
    std::deque<Window> m_windows;
    double m_sum = 0, m_trebleSum = 0;
    int m_windowFrames = 0;
    int m_previousLeft = 0;
    long long m_reads = 0; // of the running recording
    bool m_ended = false;
};

} // namespace tonvista::testsupport
