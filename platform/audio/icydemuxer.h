#pragma once

// Splits an ICY-interleaved byte stream into audio bytes and metadata texts:
// after every `metaint` audio bytes comes a length byte (× 16) and that many
// bytes of zero-padded text. Blocks may be split anywhere across feeds.

#include <QByteArray>

#include <cstddef>

namespace tonvista::audio {

class IcyDemuxer final
{
public:
    explicit IcyDemuxer(int metaInterval) : m_interval(metaInterval), m_audioLeft(metaInterval) {}

    // onAudio(const char *, std::size_t) for each run of audio bytes,
    // onMeta(const QByteArray &) for each block with text (zero padding
    // removed); zero-length and all-zero blocks raise nothing.
    template<typename AudioFn, typename MetaFn>
    void feed(const char *data, std::size_t size, AudioFn &&onAudio, MetaFn &&onMeta)
    {
        if (m_interval <= 0) {
            if (size > 0)
                onAudio(data, size);
            return;
        }
        while (size > 0) {
            if (m_audioLeft > 0) {
                const std::size_t n = size < m_audioLeft ? size : m_audioLeft;
                onAudio(data, n);
                data += n;
                size -= n;
                m_audioLeft -= n;
            } else if (m_metaLeft == 0 && !m_inMeta) {
                m_metaLeft = static_cast<unsigned char>(*data) * 16u;
                ++data;
                --size;
                m_inMeta = true;
                m_meta.clear();
            }
            if (m_inMeta && m_metaLeft > 0 && size > 0) {
                const std::size_t n = size < m_metaLeft ? size : m_metaLeft;
                m_meta.append(data, qsizetype(n));
                data += n;
                size -= n;
                m_metaLeft -= n;
            }
            if (m_inMeta && m_metaLeft == 0) {
                m_inMeta = false;
                m_audioLeft = std::size_t(m_interval);
                const qsizetype end = m_meta.indexOf('\0');
                if (end >= 0)
                    m_meta.truncate(end);
                if (!m_meta.isEmpty())
                    onMeta(m_meta);
            }
        }
    }

private:
    int m_interval;
    std::size_t m_audioLeft;
    std::size_t m_metaLeft = 0;
    bool m_inMeta = false;
    QByteArray m_meta;
};

} // namespace tonvista::audio
