#pragma once

#include <QByteArray>

// The stream that the kill test's recorder writes: 16 KB chunks, each one
// beginning with a frame sync and otherwise different from every other.
namespace killtest {

inline constexpr int ChunkSize = 16 * 1024;
// The title changes before this chunk.
inline constexpr int FirstChunkOfSecondTitle = 8;

inline QByteArray chunk(int id)
{
    QByteArray c(ChunkSize, '\0');
    quint32 x = 2654435761u * quint32(id + 1);
    for (int i = 0; i < ChunkSize; ++i) {
        x = x * 1664525u + 1013904223u;
        c[i] = char(x >> 24);
    }
    c[0] = char(0xFF);
    c[1] = char(0xFB);
    c[2] = char(id);
    return c;
}

} // namespace killtest
