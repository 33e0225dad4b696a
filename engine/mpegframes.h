#pragma once

// MPEG audio frames in a byte stream that arrives in chunks of any size.

#include "platform/audio/mpegheader.h"

#include <QByteArray>

#include <cstddef>
#include <vector>

namespace tonvista {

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
    audio::MpegFrameHeader m_stream;
    std::size_t m_frameLeft = 0;
    // A header cut by the chunk's end, or a frame awaiting its confirmation.
    QByteArray m_held;
    std::size_t m_heldSize = 0; // of the chunk being fed
    // The held bytes and the chunk after them, when something was held.
    QByteArray m_joined;
};

} // namespace tonvista
