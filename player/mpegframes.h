#pragma once

// MPEG audio frames in a byte stream that arrives in chunks of any size.

#include <QByteArray>

#include <cstddef>
#include <optional>
#include <vector>

namespace tonvista {

// What a frame header says. Version, layer and sample rate stay the same
// from frame to frame of one stream; the bit rate, and so the length, may not.
struct MpegFrameHeader {
    int version = 0;    // the header's two bits: 0 MPEG 2.5, 2 MPEG 2, 3 MPEG 1
    int layer = 0;      // 1, 2 or 3
    int sampleRate = 0; // Hz
    int length = 0;     // bytes of the whole frame, header and CRC included

    [[nodiscard]] bool sameStreamAs(const MpegFrameHeader &other) const
    {
        return version == other.version && layer == other.layer && sampleRate == other.sampleRate;
    }
};

// The header in bytes[0..3]: its sync, version, layer, bit-rate and
// sample-rate indexes must be valid. Free-format frames (bit-rate index 0)
// carry no length and count as no frame.
[[nodiscard]] std::optional<MpegFrameHeader> parseMpegFrameHeader(const unsigned char *bytes);

// Follows the frames of a stream across chunks. Each feed() hands back the
// chunk's frame bytes as spans in stream order, one span per frame or piece
// of a frame; a span that begins a frame says so. Bytes outside frames
// (junk, tags, other formats) are left out. A first frame counts once the
// header after it confirms it, so bytes may be held back until the next
// chunk. Spans stay valid until the next call.
class MpegFrameScanner final {
public:
    struct Span {
        const char *data = nullptr;
        std::size_t size = 0;
        bool frameStart = false;
        // The frame began in bytes of an earlier chunk that were held back.
        bool begunEarlier = false;
    };

    const std::vector<Span> &feed(const char *data, std::size_t size);
    // Another stream begins: what was held back is dropped.
    void reset();
    // True while it follows frames, false while it searches for one.
    [[nodiscard]] bool locked() const { return m_locked; }

private:
    // Returns where following stopped: the end, or a header that is none.
    std::size_t follow(const char *buf, std::size_t size, std::size_t pos);
    // Returns the confirmed frame's position, or size when there is none yet.
    std::size_t search(const char *buf, std::size_t size, std::size_t pos);

    std::vector<Span> m_spans;
    bool m_locked = false;
    MpegFrameHeader m_stream;
    std::size_t m_frameLeft = 0;
    // A header cut by the chunk's end, or a frame awaiting its confirmation.
    QByteArray m_held;
    std::size_t m_heldSize = 0; // of the chunk being fed
    // The held bytes and the chunk after them, when something was held.
    QByteArray m_joined;
};

} // namespace tonvista
