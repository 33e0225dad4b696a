// What recording costs: one 16 KB chunk written with its flush to the disk,
// and the recording's CPU time per minute of a 128 kbps stream.
//
//   bench_recording [folder]   (default: a temporary folder in the current one)

#include "engine/clsfileio.h"
#include "engine/mpegframes.h"
#include "engine/recording.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Reads the calling thread's CPU clock only, so work done on other threads is left out of the
// figures.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Deterministic pseudo-random bytes: the same seed always gives the same chunk, so every run
// writes identical data.
QByteArray noise(int size, quint32 seed)
{
    QByteArray c(size, '\0');
    quint32 x = seed * 2654435761u + 1u;
    for (char &b : c) {
        x = x * 1664525u + 1013904223u;
        // Takes the top byte of each step because the low bits of a power-of-two linear
        // congruential generator repeat with short periods.
        b = char(x >> 24);
    }
    return c;
}

// 128 kbps MPEG-1 layer III at 44.1 kHz: frames of 417 bytes with noise inside.
QByteArray mp3Stream(qint64 bytes)
{
    QByteArray out;
    // The loop can overshoot the requested size by up to one 417-byte frame before the truncate,
    // hence the extra reserve.
    out.reserve(bytes + 417);
    for (quint32 id = 0; out.size() < bytes; ++id)
        out += QByteArray::fromHex("fffb9064") + noise(413, id);
    // Cutting to the exact size can leave the last frame partial.
    out.truncate(bytes);
    return out;
}

void chunkCost(const QString &folder)
{
    constexpr int Chunks = 200;
    constexpr int Size = 16 * 1024;
    tonvista::clsFileIo writer;
    if (!writer.OpenFile(folder + u"chunks.mp3"_s)) {
        std::printf("cannot create a file in %s\n", qPrintable(folder));
        return;
    }
    std::vector<double> ms;
    const QByteArray c = noise(Size, 1);
    for (int i = 0; i < Chunks; ++i) {
        QElapsedTimer timer;
        timer.start();
        writer.WriteBytes(c.constData(), Size);
        // Each write is timed alone, its flush to disk included.
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    writer.CloseFile();
    // Sorting lets indexes pick percentiles: with 200 chunks the median is ms[100] and the 95th
    // percentile is ms[190].
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms)
        sum += v;
    std::printf("one 16 KB chunk written and flushed (%d chunks): mean %.3f ms, median %.3f ms, "
                "95th percentile %.3f ms, max %.3f ms\n",
                Chunks, sum / Chunks, ms[Chunks / 2], ms[Chunks * 95 / 100], ms.back());

    // The frame search over a chunk that holds none (AAC, Ogg), the worst case.
    const QByteArray noFrames = noise(Size, 7);
    tonvista::MpegFrameScanner scanner;
    QElapsedTimer timer;
    timer.start();
    constexpr int Searches = 2000;
    std::size_t spans = 0;
    for (int i = 0; i < Searches; ++i)
        spans += scanner.feed(noFrames.constData(), Size).size();
    std::printf("frame search over a 16 KB chunk without a frame: %.2f us (%zu spans)\n",
                double(timer.nsecsElapsed()) / 1e3 / Searches, spans);
}

void minuteOfStream(const QString &folder, int chunkSize)
{
    // 128 kbps are 16000 bytes a second.
    constexpr qint64 BytesPerMinute = 16000 * 60;
    // Rounds up so the chunks cover a whole minute: 960000 bytes in 16384-byte chunks gives 59
    // chunks, in 4096-byte chunks 235, and in 1024-byte chunks 938.
    const int chunks = int((BytesPerMinute + chunkSize - 1) / chunkSize);
    // The stream is built in whole chunks, so every mid() slice below has the full chunkSize.
    const QByteArray mp3 = mp3Stream(qint64(chunks) * chunkSize);
    std::vector<QByteArray> stream;
    stream.reserve(size_t(chunks));
    for (int i = 0; i < chunks; ++i)
        stream.push_back(mp3.mid(qsizetype(i) * chunkSize, chunkSize));

    tonvista::Recording recording;
    recording.setRecordingsFolder(folder);
    recording.setRecordRequested(true);
    recording.titleRead(u"Bench %1"_s.arg(chunkSize));

    const double cpuBefore = threadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < chunks; ++i) {
        // A title a minute, as a song change would bring.
        if (i == chunks / 2)
            recording.titleRead(u"Bench %1 second title"_s.arg(chunkSize));
        recording.onStreamDownload(stream[size_t(i)].constData(), quint32(chunkSize));
    }
    recording.onStreamDownload(nullptr, 0);
    const double cpu = threadCpuSeconds() - cpuBefore;
    // Wall time of the loop is how long the calling thread, which stands for the download thread,
    // is kept busy.
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    // CPU seconds divided by the 60 seconds of stream gives the share of one core.
    std::printf("one minute of 128 kbps in %5d-byte chunks (%4d chunks): CPU %.1f ms = %.3f %% of one core; "
                "download thread busy %.1f ms\n",
                chunkSize, chunks, cpu * 1e3, cpu / 60.0 * 100.0, wallSeconds * 1e3);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Made even when a folder is given, and removed with everything in it when main returns.
    QTemporaryDir tmp(QDir::currentPath() + u"/bench_recording-XXXXXX"_s);
    QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    // File names are appended straight onto the folder, so it must end in a slash.
    if (!folder.endsWith(u'/'))
        folder.append(u'/');
    std::printf("recording into %s\n", qPrintable(folder));
    chunkCost(folder);
    for (int size : {16 * 1024, 4 * 1024, 1024})
        minuteOfStream(folder, size);
    std::printf("target: recording adds under 2 %% of one core\n");
    return 0;
}
