#include "engine/mpegframes.h"

#include <algorithm>
#include <utility>

namespace tonvista {

namespace {
constexpr std::size_t HeaderSize = 4;
} // namespace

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
        const auto header = audio::parseMpegFrameHeader(reinterpret_cast<const unsigned char *>(buf + pos));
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
        const auto header = audio::parseMpegFrameHeader(bytes + p);
        if (!header)
            continue;
        const std::size_t next = p + std::size_t(header->length);
        if (next + HeaderSize > size) {
            // Confirmed or not by the header after it, in a later chunk.
            m_held = QByteArray(buf + p, qsizetype(size - p));
            return size;
        }
        const auto following = audio::parseMpegFrameHeader(bytes + next);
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
