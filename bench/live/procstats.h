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

// CPU seconds of a whole process, all its threads.
[[nodiscard]] std::optional<double> processCpuSeconds(pid_t pid);
[[nodiscard]] std::optional<ThreadSample> threadSample(pid_t pid, pid_t tid);
[[nodiscard]] std::optional<ResidentMemory> residentMemory(pid_t pid);

// Each live thread's name and CPU seconds, by thread id.
struct ThreadTime
{
    QString name;
    double cpuSeconds = 0;
};
[[nodiscard]] std::map<pid_t, ThreadTime> threadTimes(pid_t pid);

} // namespace tonvista::bench
