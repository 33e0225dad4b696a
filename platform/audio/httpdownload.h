#pragma once

// One stream's network side: a libcurl transfer on the calling thread that
// accepts HTTP/1.x and "ICY 200 OK" answers, follows redirects and (when
// asked) playlists, de-interleaves ICY metadata and hands the audio bytes on.

#include "platform/audio/audioengine.h"

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

namespace tonvista::audio {

struct DownloadSettings
{
    QByteArray url;
    int timeoutMs = 9000;
    bool followPlaylists = false;
    std::optional<QByteArray> proxy; // nullopt direct, empty system, else that proxy
};

struct DownloadEvents
{
    // The final answer's head: status line and header lines (no line ends).
    std::function<void(const QList<QByteArray> &lines, bool icy)> headers;
    // Audio bytes; false stops the download.
    std::function<bool(const char *data, std::size_t size)> audio;
    std::function<void(const QByteArray &text)> meta;
};

class HttpDownload final
{
public:
    HttpDownload(DownloadSettings settings, DownloadEvents events);

    // Runs the whole download. onConnected runs once the stream's audio
    // flows (its head is in, it is no playlist, its first audio bytes have
    // been handed on); the network time-out is one deadline from the first
    // request until then, across redirects and playlists. Returns Ok when a
    // stream was connected and then ended (closed by the server or by
    // abort()), else the reason it never connected.
    ErrorCode run(const std::function<void()> &onConnected);

    // Thread-safe; makes run() return soon.
    void abort() { m_aborted = true; }

    // True while the buffer is full and the download waits on it: the
    // silence time-out does not count then.
    void setWaiting(bool waiting) { m_waiting = waiting; }

    // A playlist's first http/https entry (empty when there is none).
    [[nodiscard]] static QByteArray firstPlaylistEntry(const QByteArray &text);
    // The first block of a body says "#EXTM3U", or its first line that is
    // no comment is "[playlist]" or an http/https address.
    [[nodiscard]] static bool looksLikePlaylist(const QByteArray &start);

private:
    enum class Outcome { Streamed, Playlist, Failed };
    Outcome transfer(const QByteArray &url, std::chrono::steady_clock::time_point deadline,
                     QByteArray *nextUrl, ErrorCode *error, const std::function<void()> &onConnected);

    DownloadSettings m_settings;
    DownloadEvents m_events;
    std::atomic<bool> m_aborted = false;
    std::atomic<bool> m_waiting = false;
};

} // namespace tonvista::audio
