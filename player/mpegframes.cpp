#include "player/mpegframes.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tonvista {

namespace {

// kbps by bit-rate index 1..14; index 0 (free format) and 15 are none.
constexpr std::array<std::array<int, 15>, 5> BitRates{{
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG 1, layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // MPEG 1, layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // MPEG 1, layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // MPEG 2/2.5, layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // MPEG 2/2.5, layers II, III
}};

// Hz by sample-rate index 0..2, for MPEG 2.5, reserved, MPEG 2, MPEG 1.
constexpr std::array<std::array<int, 3>, 4> SampleRates{{
    {11025, 12000, 8000},
    {0, 0, 0},
    {22050, 24000, 16000},
    {44100, 48000, 32000},
}};

constexpr std::size_t HeaderSize = 4;

} // namespace

std::optional<MpegFrameHeader> parseMpegFrameHeader(const unsigned char *b)
{
    if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int version = (b[1] >> 3) & 3;
    const int layerBits = (b[1] >> 1) & 3;
    const int bitRateIndex = b[2] >> 4;
    const int sampleRateIndex = (b[2] >> 2) & 3;
    const int padding = (b[2] >> 1) & 1;
    if (version == 1 || layerBits == 0 || bitRateIndex == 0 || bitRateIndex == 15 || sampleRateIndex == 3)
        return std::nullopt;
    const int layer = 4 - layerBits;
    const bool mpeg1 = version == 3;
    const int table = mpeg1 ? layer - 1 : (layer == 1 ? 3 : 4);
    const int bitRate = BitRates[std::size_t(table)][std::size_t(bitRateIndex)] * 1000;
    const int sampleRate = SampleRates[std::size_t(version)][std::size_t(sampleRateIndex)];
    int length = 0;
    if (layer == 1)
        length = (12 * bitRate / sampleRate + padding) * 4;
    else if (layer == 3 && !mpeg1)
        length = 72 * bitRate / sampleRate + padding;
    else
        length = 144 * bitRate / sampleRate + padding;
    return MpegFrameHeader{version, layer, sampleRate, length};
}

void MpegFrameScanner::reset()
{
    m_locked = false;
    m_frameLeft = 0;
    m_held.clear();
}

const std::vector<MpegFrameScanner::Span> &MpegFrameScanner::feed(const char *data, std::size_t size)
{
    m_spans.clear();
    const char *buf = data;
    m_heldSize = std::size_t(m_held.size());
    if (!m_held.isEmpty()) {
        m_joined = std::exchange(m_held, {});
        m_joined.append(data, qsizetype(size));
        buf = m_joined.constData();
        size = std::size_t(m_joined.size());
    }
    std::size_t pos = 0;
    while (pos < size) {
        if (m_locked) {
            pos = follow(buf, size, pos);
            if (m_locked)
                break;
        }
        pos = search(buf, size, pos);
    }
    return m_spans;
}

std::size_t MpegFrameScanner::follow(const char *buf, std::size_t size, std::size_t pos)
{
    bool frameStart = false;
    while (pos < size) {
        if (m_frameLeft > 0) {
            const std::size_t n = std::min(m_frameLeft, size - pos);
            m_spans.push_back({buf + pos, n, frameStart, frameStart && pos < m_heldSize});
            frameStart = false;
            m_frameLeft -= n;
            pos += n;
            continue;
        }
        if (size - pos < HeaderSize) {
            m_held = QByteArray(buf + pos, qsizetype(size - pos));
            return size;
        }
        const auto header = parseMpegFrameHeader(reinterpret_cast<const unsigned char *>(buf + pos));
        if (!header || !header->sameStreamAs(m_stream)) {
            m_locked = false;
            return pos;
        }
        m_frameLeft = std::size_t(header->length);
        frameStart = true;
    }
    return pos;
}

std::size_t MpegFrameScanner::search(const char *buf, std::size_t size, std::size_t pos)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(buf);
    for (std::size_t p = pos; p < size; ++p) {
        if (size - p < HeaderSize) {
            m_held = QByteArray(buf + p, qsizetype(size - p));
            return size;
        }
        const auto header = parseMpegFrameHeader(bytes + p);
        if (!header)
            continue;
        const std::size_t next = p + std::size_t(header->length);
        if (next + HeaderSize > size) {
            // Confirmed or not by the header after it, in a later chunk.
            m_held = QByteArray(buf + p, qsizetype(size - p));
            return size;
        }
        const auto following = parseMpegFrameHeader(bytes + next);
        if (following && following->sameStreamAs(*header)) {
            m_locked = true;
            m_stream = *header;
            m_frameLeft = 0;
            return p;
        }
    }
    return size;
}

} // namespace tonvista
