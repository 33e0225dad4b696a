#pragma once

// The bytes downloaded and not yet taken by the decoder. The download thread
// blocks in append() while it is full; the decoder blocks in take() while
// it is empty and the download still runs. close() wakes both for good.

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace tonvista::audio {

class DownloadBuffer final
{
public:
    void setCapacity(std::size_t capacity)
    {
        std::lock_guard lock(m_mutex);
        m_capacity = std::max<std::size_t>(capacity, 4096);
        m_data.reserve(qsizetype(m_capacity));
    }

    [[nodiscard]] std::size_t capacity() const
    {
        std::lock_guard lock(m_mutex);
        return m_capacity;
    }

    [[nodiscard]] std::size_t size() const
    {
        std::lock_guard lock(m_mutex);
        return std::size_t(m_data.size() - m_read);
    }

    // False once closed.
    bool append(const char *data, std::size_t size)
    {
        std::unique_lock lock(m_mutex);
        while (size > 0) {
            m_changed.wait(lock, [&] { return m_closed || std::size_t(m_data.size() - m_read) < m_capacity; });
            if (m_closed)
                return false;
            compact();
            const std::size_t room = m_capacity - std::size_t(m_data.size() - m_read);
            const std::size_t n = std::min(room, size);
            m_data.append(data, qsizetype(n));
            data += n;
            size -= n;
            m_changed.notify_all();
        }
        return true;
    }

    // No more data will come: take() drains what is left, then ends.
    void finish()
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
        m_changed.notify_all();
    }

    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }

    // Up to max bytes; an empty result means the end (finished and drained,
    // or closed). starved() is true while it waits.
    QByteArray take(std::size_t max)
    {
        std::unique_lock lock(m_mutex);
        auto ready = [&] { return m_closed || m_finished || m_data.size() > m_read; };
        if (!ready()) {
            m_starved = true;
            m_changed.wait(lock, ready);
            m_starved = false;
        }
        if (m_closed)
            return {};
        const qsizetype n = std::min<qsizetype>(qsizetype(max), m_data.size() - m_read);
        QByteArray out = m_data.mid(m_read, n);
        m_read += n;
        m_changed.notify_all();
        return out;
    }

    // A copy of the first bytes not yet taken, at most max.
    [[nodiscard]] QByteArray peek(std::size_t max) const
    {
        std::lock_guard lock(m_mutex);
        return m_data.mid(m_read, qsizetype(std::min<std::size_t>(max, std::size_t(m_data.size() - m_read))));
    }

    [[nodiscard]] bool starved() const
    {
        std::lock_guard lock(m_mutex);
        return m_starved;
    }

private:
    // Played data is not kept: drop it once it is half the storage.
    void compact()
    {
        if (m_read > 0 && (m_read >= m_data.size() || std::size_t(m_read) >= m_capacity / 2)) {
            m_data.remove(0, m_read);
            m_read = 0;
        }
    }

    // Guards every member below.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QByteArray m_data;
    qsizetype m_read = 0;
    std::size_t m_capacity = 5 * 128 * 1000 / 8;
    bool m_finished = false;
    bool m_closed = false;
    bool m_starved = false;
};

} // namespace tonvista::audio
