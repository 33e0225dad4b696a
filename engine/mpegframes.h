#pragma once

// MPEG audio frames in a byte stream that arrives in chunks of any size.

#include "platform/audio/mpegheader.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tonvista {

// Follows the frames of a stream across chunks. Each feed() hands back the
// frames that are whole by then, in stream order, one span per frame; bytes
// outside frames (junk, tags, other formats) are left out. A frame's bytes
// are held back until the frame is whole, and a first frame until the
// header after it confirms it, so a stream cut anywhere yields whole frames
// only. Spans stay valid until the next call.
class MpegFrameScanner final {
public:
    struct Span {
        const char *data = nullptr;
        std::size_t size = 0;
        // Where the frame begins in the stream, counted over every feed().
        std::uint64_t offset = 0;
    };

    const std::vector<Span> &feed(const char *data, std::size_t size);
    // Another stream begins: what was held back is dropped (a cut frame).
    void reset();
    // True while it follows frames, false while it searches for one.
    [[nodiscard]] bool locked() const { return m_locked; }
    // Bytes fed so far: the stream position after the last chunk.
    [[nodiscard]] std::uint64_t fed() const { return m_fed; }

private:
    // Returns where following stopped: the end, or a header that is none.
    std::size_t follow(const char *buf, std::size_t size, std::size_t pos);
    // Returns the confirmed frame's position, or size when there is none yet.
    std::size_t search(const char *buf, std::size_t size, std::size_t pos);
    void hold(const char *from, std::size_t size);

    std::vector<Span> m_spans;
    bool m_locked = false;
    audio::MpegFrameHeader m_stream;
    std::uint64_t m_fed = 0;
    // Stream position of the first byte of the buffer being scanned.
    std::uint64_t m_bufferOffset = 0;
    // A frame not yet whole, a header cut by the chunk's end, or a first
    // frame awaiting its confirmation.
    QByteArray m_held;
    // The held bytes and the chunk after them, when something was held.
    QByteArray m_joined;
};

} // namespace tonvista
