#pragma once

// MPEG audio frame headers (MP3 and the other versions and layers).

#include <cstddef>
#include <optional>

namespace tonvista::audio {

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

// Where the stream's frames begin in bytes: the first header that the
// header after it confirms (same version, layer and sample rate).
// std::nullopt when the bytes hold no such pair.
[[nodiscard]] std::optional<std::size_t> firstMpegFrame(const unsigned char *bytes, std::size_t size);

} // namespace tonvista::audio
