/*
 * Reads process and thread figures from Linux /proc. threadSample combines a thread's stat, status
 * and schedstat files, threadTimes repeats that for each thread listed under the process's task
 * directory, and cpuBetween subtracts two such maps by thread id. residentMemory walks smaps and
 * adds each mapping's Rss to the total, and also to the library share when the mapping's path
 * names a shared library. An unreadable stat, status or smaps makes a reading empty, while a
 * missing schedstat falls back to the coarser ticks in stat.
 */
#include "bench/live/procstats.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QRegularExpression>

#include <unistd.h>

namespace tonvista::bench {
namespace {

std::optional<QByteArray> readProcFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// utime + stime of a stat line; the command name in parentheses may hold
// blanks, so the fields are counted from its closing parenthesis.
std::optional<double> cpuOfStatLine(const QByteArray &line)
{
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // close + 2 skips the parenthesis and the blank after it, so field 0 is the state letter.
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    // After the name: state is field 0, utime 11, stime 12 (clock ticks).
    const long long ticks = fields.at(11).toLongLong() + fields.at(12).toLongLong();
    // Ticks divided by ticks per second: 250 ticks at 100 per second give 2.5 s.
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

long long statusValue(const QByteArray &status, const QByteArray &key)
{
    for (const QByteArray &line : status.split('\n')) {
        // Keys include the colon, so "voluntary_ctxt_switches:" cannot match the nonvoluntary
        // line; a missing key gives 0.
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().toLongLong();
    }
    return 0;
}

bool isSharedLibrary(const QByteArray &path)
{
    // "libfoo.so", "libfoo.so.6.4.2", also when the file was replaced.
    static const QRegularExpression library(QStringLiteral("\\.so(\\.[0-9]+)*( \\(deleted\\))?$"));
    return library.match(QString::fromUtf8(path)).hasMatch();
}

// "start-end perms offset dev inode [path]"; key lines begin "Key:".
bool isMappingHeader(const QByteArray &line)
{
    const qsizetype blank = line.indexOf(' ');
    // A key line has a colon just before its first blank ("Rss:  4 kB"), while a header's first
    // field is an address range; a line with no blank, or one that starts with a blank, is
    // neither.
    return blank > 0 && line.at(blank - 1) != ':';
}

QByteArray mappingPath(const QByteArray &header)
{
    const QList<QByteArray> fields = header.simplified().split(' ');
    // simplified collapses runs of blanks, so the fields from index 5 on form the path, rejoined
    // with single blanks and keeping any " (deleted)" suffix; anonymous mappings give an empty
    // path.
    return fields.size() > 5 ? fields.mid(5).join(' ') : QByteArray();
}

// A task's run time in nanoseconds (schedstat), where the kernel keeps it.
std::optional<double> runSeconds(const QString &task)
{
    const std::optional<QByteArray> schedstat = readProcFile(task + u"schedstat");
    bool ok = false;
    // The first field of schedstat is the run time in nanoseconds, so "2500000000 ..." gives 2.5
    // s; without the file, ok stays false.
    const double ns = schedstat ? schedstat->split(' ').value(0).toDouble(&ok) : 0;
    return ok ? std::optional(ns / 1e9) : std::nullopt;
}

} // namespace

std::optional<ThreadSample> threadSample(pid_t pid, pid_t tid)
{
    const QString task = QStringLiteral("/proc/%1/task/%2/").arg(pid).arg(tid);
    const std::optional<QByteArray> stat = readProcFile(task + u"stat");
    const std::optional<QByteArray> status = readProcFile(task + u"status");
    if (!stat || !status)
        return std::nullopt;
    const std::optional<double> precise = runSeconds(task);
    // schedstat's nanoseconds are preferred over stat's clock ticks when the file exists.
    const std::optional<double> cpu = precise ? precise : cpuOfStatLine(*stat);
    if (!cpu)
        return std::nullopt;
    return ThreadSample{*cpu, statusValue(*status, "voluntary_ctxt_switches:"),
                        statusValue(*status, "nonvoluntary_ctxt_switches:")};
}

std::optional<ResidentMemory> residentMemory(pid_t pid)
{
    const std::optional<QByteArray> smaps = readProcFile(QStringLiteral("/proc/%1/smaps").arg(pid));
    // An empty smaps gives no value rather than zero memory.
    if (!smaps || smaps->isEmpty())
        return std::nullopt;
    long long totalKb = 0, libraryKb = 0;
    bool inLibrary = false;
    for (const QByteArray &line : smaps->split('\n')) {
        if (line.startsWith("Rss:")) {
            const long long kb = line.mid(4).trimmed().split(' ').value(0).toLongLong();
            totalKb += kb;
            // Each Rss line belongs to the mapping whose header was read last.
            if (inLibrary)
                libraryKb += kb;
        } else if (isMappingHeader(line)) {
            inLibrary = isSharedLibrary(mappingPath(line));
        }
    }
    return ResidentMemory{double(totalKb) / 1024.0, double(libraryKb) / 1024.0};
}

std::map<pid_t, ThreadTime> threadTimes(pid_t pid)
{
    std::map<pid_t, ThreadTime> times;
    const QString tasks = QStringLiteral("/proc/%1/task/").arg(pid);
    for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const std::optional<QByteArray> name = readProcFile(tasks + tid + u"/comm");
        // A thread that ends between the listing and the reading fails here and is left out.
        const std::optional<ThreadSample> sample = threadSample(pid, pid_t(tid.toInt()));
        if (name && sample)
            times[pid_t(tid.toInt())] = ThreadTime{QString::fromUtf8(name->trimmed()), sample->cpuSeconds};
    }
    return times;
}

double cpuBetween(const std::map<pid_t, ThreadTime> &before, const std::map<pid_t, ThreadTime> &after)
{
    double sum = 0;
    for (const auto &[tid, time] : after) {
        const auto earlier = before.find(tid);
        // A thread absent from before counts all of its CPU time; one with 1.2 s before and 1.5 s
        // after adds 0.3 s.
        sum += time.cpuSeconds - (earlier == before.end() ? 0 : earlier->second.cpuSeconds);
    }
    return sum;
}

} // namespace tonvista::bench
