#pragma once

#include <QByteArray>

// The stream that the kill test's recorder writes: MPEG frames of 417 bytes,
// each different from every other, handed over in 16 KB chunks that cut
// them anywhere.
namespace killtest {

inline constexpr int ChunkSize = 16 * 1024;
inline constexpr int FrameSize = 417;
// The title changes before this chunk.
inline constexpr int FirstChunkOfSecondTitle = 8;

inline QByteArray frame(int index)
{
    QByteArray f(FrameSize, '\0');
    quint32 x = 2654435761u * quint32(index + 1);
    for (int i = 4; i < FrameSize; ++i) {
        x = x * 1664525u + 1013904223u;
        f[i] = char(x >> 24);
    }
    f[0] = char(0xFF);
    f[1] = char(0xFB);
    f[2] = char(0x90);
    f[3] = char(0x64);
    return f;
}

// Bytes [from, to) of the stream.
inline QByteArray bytes(qint64 from, qint64 to)
{
    QByteArray out;
    for (qint64 f = from / FrameSize; f * FrameSize < to; ++f)
        out += frame(int(f));
    return out.mid(from % FrameSize, to - from);
}

inline QByteArray chunk(int id)
{
    return bytes(qint64(id) * ChunkSize, qint64(id + 1) * ChunkSize);
}

} // namespace killtest
