/*
 * Finds MPEG audio frames in chunks of any size. feed puts the held bytes in front of the new
 * chunk, then alternates two scans: search tries each byte for a header whose next header matches
 * it, and follow then emits one span per frame of that stream until a header does not match, which
 * sends the scan back to searching at that byte. Whatever is incomplete at the buffer's end is
 * copied into m_held for the next feed. m_fed and m_bufferOffset give each span its position in
 * the whole stream.
 */
#include "engine/mpegframes.h"

#include <utility>

namespace tonvista {

namespace {
constexpr std::size_t HeaderSize = 4;
} // namespace

void MpegFrameScanner::reset()
{
    // m_fed is kept, so offsets go on counting across streams.
    m_locked = false;
    m_held.clear();
}

const std::vector<MpegFrameScanner::Span> &MpegFrameScanner::feed(const char *data, std::size_t size)
{
    m_spans.clear();
    const char *buf = data;
    // The held bytes come first in the scanned buffer, so it starts that many bytes before the new
    // chunk: with 1000 bytes fed and 300 held, the buffer starts at 700.
    m_bufferOffset = m_fed - std::uint64_t(m_held.size());
    m_fed += size;
    if (!m_held.isEmpty()) {
        // The joined buffer is a member so that spans pointing into it stay valid until the next
        // call, and m_held is emptied so anything held in this pass replaces it.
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
        // Returns a confirmed frame's position, with the scanner now locked so that the next round
        // follows from there, or size, which ends the loop.
        pos = search(buf, size, pos);
    }
    return m_spans;
}

void MpegFrameScanner::hold(const char *from, std::size_t size)
{
    m_held = QByteArray(from, qsizetype(size));
}

std::size_t MpegFrameScanner::follow(const char *buf, std::size_t size, std::size_t pos)
{
    while (pos < size) {
        if (size - pos < HeaderSize) {
            hold(buf + pos, size - pos);
            return size;
        }
        const auto header = audio::parseMpegFrameHeader(reinterpret_cast<const unsigned char *>(buf + pos));
        // A header of another stream, or no header, ends the lock at this byte, and search resumes
        // there.
        if (!header || !header->sameStreamAs(m_stream)) {
            m_locked = false;
            return pos;
        }
        const auto length = std::size_t(header->length);
        // A frame longer than the bytes left is held whole from its header onward.
        if (size - pos < length) {
            hold(buf + pos, size - pos);
            return size;
        }
        // The span's offset is the buffer's stream position plus the frame's place in it.
        m_spans.push_back({buf + pos, length, m_bufferOffset + pos});
        pos += length;
    }
    return pos;
}

std::size_t MpegFrameScanner::search(const char *buf, std::size_t size, std::size_t pos)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(buf);
    for (std::size_t p = pos; p < size; ++p) {
        if (size - p < HeaderSize) {
            hold(buf + p, size - p);
            return size;
        }
        const auto header = audio::parseMpegFrameHeader(bytes + p);
        if (!header)
            continue;
        const std::size_t next = p + std::size_t(header->length);
        if (next + HeaderSize > size) {
            // Confirmed or not by the header after it, in a later chunk.
            hold(buf + p, size - p);
            return size;
        }
        const auto following = audio::parseMpegFrameHeader(bytes + next);
        if (following && following->sameStreamAs(*header)) {
            m_locked = true;
            m_stream = *header;
            // The confirmed frame is not emitted here: follow emits it when it starts at p.
            return p;
        }
    }
    return size;
}

} // namespace tonvista
