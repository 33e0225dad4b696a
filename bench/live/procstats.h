#pragma once

#include <sys/types.h>

#include <QString>

#include <map>
#include <optional>

namespace tonvista::bench {

// CPU time (to the nanosecond where the kernel tells it) and context
// switches of one thread (/proc/PID/task/TID).
struct ThreadSample
{
    double cpuSeconds = 0;
    long long voluntarySwitches = 0;
    long long involuntarySwitches = 0;
};

// Resident pages of a process: all of them, and those of mapped shared
// libraries (*.so files); the rest is heap, stacks, the executable's own
// file and other mappings.
struct ResidentMemory
{
    double totalMiB = 0;
    double libraryMiB = 0;
    [[nodiscard]] double restMiB() const { return totalMiB - libraryMiB; }
};

[[nodiscard]] std::optional<ThreadSample> threadSample(pid_t pid, pid_t tid);
[[nodiscard]] std::optional<ResidentMemory> residentMemory(pid_t pid);

// Each live thread's name and CPU seconds, by thread id.
struct ThreadTime
{
    QString name;
    double cpuSeconds = 0;
};
[[nodiscard]] std::map<pid_t, ThreadTime> threadTimes(pid_t pid);

// CPU seconds of a process between two readings: each thread's own
// difference, so a thread that ended between them takes nothing away (its
// last moments are lost).
[[nodiscard]] double cpuBetween(const std::map<pid_t, ThreadTime> &before, const std::map<pid_t, ThreadTime> &after);

} // namespace tonvista::bench
