#pragma once

// What the recording tests check in the files a stream left: the frames of
// the fixture stream by their own simple rule, and that ffmpeg decodes a file
// without an error.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace recordingcheck {

// Where the frames of a stream of 128 kbps MPEG-1 layer III at 44.1 kHz
// begin (417 bytes, 418 with the padding bit), from the first one at start.
inline QList<qsizetype> frameStarts(const QByteArray &stream, qsizetype start)
{
    QList<qsizetype> starts;
    for (qsizetype at = start; at + 4 <= stream.size(); at += 417 + ((uchar(stream.at(at + 2)) >> 1) & 1))
        starts.append(at);
    return starts;
}

// Where the last whole frame of bytes ends, walking from a frame at 0.
inline qsizetype wholeFramesEnd(const QByteArray &bytes)
{
    const QList<qsizetype> starts = frameStarts(bytes, 0);
    if (starts.isEmpty())
        return 0;
    const qsizetype last = starts.last();
    const qsizetype end = last + 417 + ((uchar(bytes.at(last + 2)) >> 1) & 1);
    return end <= bytes.size() ? end : last;
}

// The first frame that begins at or after position.
inline qsizetype frameAtOrAfter(const QList<qsizetype> &starts, qsizetype position, qsizetype end)
{
    for (qsizetype s : starts) {
        if (s >= position)
            return s;
    }
    return end;
}

// The files that ffmpeg does not decode without an error, with what it said.
// A few run at a time.
inline QStringList decodeErrors(const QStringList &paths)
{
    constexpr qsizetype AtOnce = 4;
    QStringList errors;
    for (qsizetype first = 0; first < paths.size(); first += AtOnce) {
        std::vector<std::unique_ptr<QProcess>> running;
        for (const QString &path : paths.mid(first, AtOnce)) {
            auto &ffmpeg = running.emplace_back(std::make_unique<QProcess>());
            ffmpeg->start(QStringLiteral("ffmpeg"),
                          {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                           path, QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
        }
        for (qsizetype i = 0; i < qsizetype(running.size()); ++i) {
            QProcess &ffmpeg = *running[std::size_t(i)];
            const QString &path = paths.at(first + i);
            if (!ffmpeg.waitForStarted(10000)) {
                errors << path + QStringLiteral(": ffmpeg cannot be started (tools/deps.sh installs it)");
                continue;
            }
            ffmpeg.waitForFinished(30000);
            const QString said = QString::fromLocal8Bit(ffmpeg.readAllStandardError()).trimmed();
            if (ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0 || !said.isEmpty())
                errors << path + QStringLiteral(": ") + (said.isEmpty() ? QStringLiteral("ffmpeg failed") : said);
        }
    }
    return errors;
}

} // namespace recordingcheck
