/*
 * Downloads an internet radio answer over HTTP or ICY with libcurl, following redirects and, when
 * enabled, playlists under one connect deadline. run() calls transfer() once per URL; transfer()
 * sets up an easy handle whose write, header and progress callbacks all forward to one Transfer on
 * its stack. Transfer reads the answer's head, decides from the content type or the first body
 * bytes whether it is a playlist or a stream, and passes stream bytes through IcyDemuxer to the
 * DownloadEvents audio and meta callbacks. The callbacks also read m_aborted to stop early and
 * m_waiting to hold off the time-outs. When curl_easy_perform returns, transfer() turns the
 * Transfer's state and libcurl's code into an Outcome and an ErrorCode.
 */
#include "platform/audio/httpdownload.h"

#include "platform/audio/icydemuxer.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <optional>

namespace tonvista::audio {

namespace {

using Clock = std::chrono::steady_clock;

// Passed to CURLOPT_MAXREDIRS; going past it ends the transfer with CURLE_TOO_MANY_REDIRECTS,
// which maps to TooManyRedirects.
constexpr int MaxRedirects = 8;
// run() loops depth 0..4, so at most five transfers: the given URL plus four playlist hops. A
// fifth playlist answer ends the loop with ErrorCode::Playlist.
constexpr int MaxPlaylistDepth = 4;
// Limits both the HTTP header lines counted in header() and an ICY head held in write() before its
// blank line; past it the answer fails with Format.
constexpr qsizetype MaxHeadBytes = 16 * 1024;
constexpr qsizetype MaxPlaylistBytes = 64 * 1024;
// A body of unknown type is told playlist or audio by its first block.
constexpr qsizetype SniffBytes = 4096;

struct CurlDeleter
{
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

// Compares only the first strlen(prefix) bytes, ignoring case. A text shorter than the prefix
// never matches, because left() then returns fewer bytes.
bool startsWithNoCase(const QByteArray &text, const char *prefix)
{
    return text.left(qsizetype(qstrlen(prefix))).compare(prefix, Qt::CaseInsensitive) == 0;
}

// The colon must come right after the name. So "icy-metaint: 16000" matches "icy-metaint" and
// yields "16000", while "icy-metaint-x: 1" and "icy-metaint : 1" do not. The first matching line
// wins; returns empty when none matches.
QByteArray headerValue(const QList<QByteArray> &lines, const char *name)
{
    const qsizetype n = qsizetype(qstrlen(name));
    for (const QByteArray &line : lines) {
        if (line.size() > n && line.at(n) == ':' && startsWithNoCase(line, name))
            return line.mid(n + 1).trimmed();
    }
    return {};
}

// Takes the second word of the line: "HTTP/1.1 404 Not Found" gives 404 and "ICY 200 OK" gives
// 200. Returns 0 when that word is missing or not a number.
int statusCode(const QByteArray &statusLine)
{
    const QList<QByteArray> parts = statusLine.simplified().split(' ');
    bool ok = false;
    const int code = parts.value(1).toInt(&ok);
    return ok ? code : 0;
}

// "audio/mpeg; charset=x" -> "audio/mpeg"; a value without parameters whole.
QByteArray mediaType(const QByteArray &contentType)
{
    const qsizetype semicolon = contentType.indexOf(';');
    return (semicolon < 0 ? contentType : contentType.left(semicolon)).trimmed().toLower();
}

bool isPlaylistType(const QByteArray &type)
{
    return type == "audio/x-scpls" || type == "audio/x-mpegurl" || type == "audio/mpegurl"
           || type == "application/pls+xml" || type == "application/vnd.apple.mpegurl.audio";
}

// Any other type (text/html, application/octet-stream or no Content-Type) leaves the kind Unknown,
// and the body is then sniffed.
bool isSurelyAudioType(const QByteArray &type)
{
    return (type.startsWith("audio/") && !isPlaylistType(type)) || type == "application/ogg";
}

// A byte no playlist text holds: the body is binary, so audio.
bool holdsBinary(const QByteArray &bytes)
{
    // An MP3 frame starts with 0xFF, so a typical MP3 body counts as binary at its first byte and
    // is settled without waiting for SniffBytes.
    return std::any_of(bytes.cbegin(), bytes.cend(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0x7F || b == 0xFF;
    });
}

// Everything one transfer's callbacks share; lives on the download thread.
struct Transfer
{
    // Points at HttpDownload's members and at run()'s callback, which all outlive the transfer's
    // curl_easy_perform call.
    const DownloadEvents *events = nullptr;
    const std::atomic<bool> *aborted = nullptr;
    const std::atomic<bool> *waiting = nullptr;
    const std::function<void()> *onConnected = nullptr;
    bool followPlaylists = false;
    std::chrono::milliseconds timeout{9000};
    // Until audio flows, the whole connect (every redirect and playlist)
    // must be done by then.
    Clock::time_point connectDeadline;

    // Head of the current answer (HTTP/1.x through the header callback,
    // ICY parsed here from the body bytes).
    QList<QByteArray> lines;
    bool headDone = false;
    bool icy = false;
    QByteArray icyHead;
    qsizetype headBytes = 0;

    enum class Kind { Unknown, Stream, Playlist } kind = Kind::Unknown;
    QByteArray playlist;
    // Body bytes held while the kind is Unknown, until SniffBytes have come or a binary byte
    // shows.
    QByteArray sniffed;
    // Created in connect(), so it exists only once kind is Stream; audio() relies on that.
    std::optional<IcyDemuxer> demuxer;
    bool connected = false;    // the answer is a stream
    bool audioFlowing = false; // and its first audio bytes have been handed on
    bool stoppedByConsumer = false;
    // Set by the callback that makes libcurl stop. transfer() reports it in place of libcurl's own
    // code, which is then only the write or abort error.
    std::optional<ErrorCode> failure;
    Clock::time_point lastActivity = Clock::now();

    // Passes 0 to the demuxer when icy-metaint is missing or not positive. The headers event gets
    // the head lines and whether they came as an ICY head.
    void connect()
    {
        connected = true;
        kind = Kind::Stream;
        const int metaint = headerValue(lines, "icy-metaint").toInt();
        demuxer.emplace(metaint > 0 ? metaint : 0);
        if (events->headers)
            events->headers(lines, icy);
    }

    // The first audio chunk the demuxer hands out fires onConnected, once per transfer. Once the
    // audio event returns false, later chunks of the same feed are dropped while metadata still
    // goes out, and false is returned so libcurl stops.
    bool audio(const char *data, std::size_t size)
    {
        bool ok = true;
        demuxer->feed(
            data, size,
            [&](const char *p, std::size_t n) {
                if (!audioFlowing) {
                    audioFlowing = true;
                    if (*onConnected)
                        (*onConnected)();
                }
                if (ok && events->audio && !events->audio(p, n))
                    ok = false;
            },
            [&](const QByteArray &text) {
                if (events->meta)
                    events->meta(text);
            });
        lastActivity = Clock::now(); // time spent waiting on a full buffer is no silence
        return ok;
    }

    // The head is complete: decide what the answer is. Returns false to stop.
    bool headComplete()
    {
        // A status of 1xx or 300 and above fails with HttpStatus, so 204 or 206 passes. Code 0 (an
        // unreadable status line) or an empty head skips the check.
        headDone = true;
        if (!lines.isEmpty()) {
            const int code = statusCode(lines.first());
            // Redirects with a Location never get here: libcurl follows them.
            if (code >= 300 || (code != 0 && code < 200)) {
                failure = ErrorCode::HttpStatus;
                return false;
            }
        }
        // With no Content-Type the type is empty, matches neither list, and the body is sniffed.
        const QByteArray type = mediaType(headerValue(lines, "content-type"));
        if (isPlaylistType(type)) {
            kind = Kind::Playlist;
        } else if (isSurelyAudioType(type)) {
            connect();
        }
        return true;
    }

    // Body bytes after the head.
    bool body(const char *data, std::size_t size)
    {
        if (kind == Kind::Unknown) {
            sniffed.append(data, qsizetype(size));
            // Example: a 1000-byte text answer keeps waiting for more bytes; a first chunk holding
            // 0xFF is decided at once.
            if (sniffed.size() < SniffBytes && !holdsBinary(sniffed))
                return true;
            return decideSniffed();
        }
        if (kind == Kind::Playlist) {
            // A playlist answer while following is off is reported as Format, not followed.
            if (!followPlaylists) {
                failure = ErrorCode::Format;
                return false;
            }
            playlist.append(data, qsizetype(size));
            // Past 64 KiB the playlist fails with ErrorCode::Playlist, which limits how much text
            // is held.
            if (playlist.size() > MaxPlaylistBytes) {
                failure = ErrorCode::Playlist;
                return false;
            }
            return true;
        }
        return audio(data, size);
    }

    // The first block of a body of unknown type (or all of a shorter one).
    bool decideSniffed()
    {
        // sniffed is emptied and kind set before body() is called again, so that call takes the
        // Playlist or Stream branch instead of sniffing the same block twice.
        const QByteArray block = std::exchange(sniffed, {});
        if (HttpDownload::looksLikePlaylist(block))
            kind = Kind::Playlist;
        else
            connect();
        return body(block.constData(), std::size_t(block.size()));
    }

    // Returning false makes writeCallback answer CURL_WRITEFUNC_ERROR, which ends the perform with
    // CURLE_WRITE_ERROR.
    bool write(const char *data, std::size_t size)
    {
        if (*aborted)
            return false;
        lastActivity = Clock::now();
        if (headDone)
            return body(data, size);
        // No header lines came through libcurl: an HTTP/0.9-style answer,
        // which is how an "ICY 200 OK" head arrives.
        icyHead.append(data, qsizetype(size));
        if (!icyHead.startsWith("ICY")) {
            // Only "I" or "IC" so far: wait for more bytes before deciding it is not ICY.
            if (icyHead.size() < 3 && QByteArrayLiteral("ICY").startsWith(icyHead))
                return true;
            // Headerless raw data.
            headDone = true;
            // Raw bytes with no head at all skip the status and type checks and go straight to
            // sniffing.
            QByteArray rest = std::exchange(icyHead, {});
            return body(rest.constData(), std::size_t(rest.size()));
        }
        // Looks for the CRLF blank line first, then a bare LF one; skip is the length of the
        // separator found.
        qsizetype end = icyHead.indexOf("\r\n\r\n");
        qsizetype skip = 4;
        if (end < 0) {
            end = icyHead.indexOf("\n\n");
            skip = 2;
        }
        if (end < 0) {
            // No blank line yet and more than 16 KiB buffered: fails with Format.
            if (icyHead.size() > MaxHeadBytes) {
                failure = ErrorCode::Format;
                return false;
            }
            return true;
        }
        icy = true;
        lines.clear(); // a redirect's head came before this answer
        for (QByteArray line : icyHead.left(end).split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            lines.append(line);
        }
        // Bytes after the blank line already belong to the body and are handled in the same call.
        QByteArray rest = icyHead.mid(end + skip);
        icyHead.clear();
        if (!headComplete())
            return false;
        return rest.isEmpty() || body(rest.constData(), std::size_t(rest.size()));
    }

    // Returning false makes headerCallback answer 0, a length mismatch that ends the transfer.
    bool header(const char *data, std::size_t size)
    {
        if (*aborted)
            return false;
        lastActivity = Clock::now();
        QByteArray line(data, qsizetype(size));
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        // Each HTTP answer's status line resets the head and restarts the byte count, so the limit
        // holds per answer.
        if (line.startsWith("HTTP/")) {
            // A new answer (after a redirect): its head replaces the last.
            lines.clear();
            lines.append(line);
            headBytes = qsizetype(size);
            return true;
        }
        headBytes += qsizetype(size);
        if (headBytes > MaxHeadBytes) {
            failure = ErrorCode::Format; // endless header lines
            return false;
        }
        if (!line.isEmpty()) {
            lines.append(line);
            return true;
        }
        // The blank line ends the head. A 3xx with a Location is left to libcurl, and its next
        // answer's status line clears these lines. A 3xx without one goes to headComplete() and
        // fails with HttpStatus.
        const int code = statusCode(lines.value(0));
        if (code >= 300 && code < 400 && !headerValue(lines, "location").isEmpty())
            return true; // libcurl follows it
        return headComplete();
    }

    // Returning false makes progressCallback answer 1, which ends the perform with
    // CURLE_ABORTED_BY_CALLBACK.
    bool progress()
    {
        if (*aborted)
            return false;
        // While *waiting is set, the clock is moved on, so that time counts neither as silence nor
        // against the connect deadline.
        if (*waiting) {
            lastActivity = Clock::now();
            return true;
        }
        const Clock::time_point now = Clock::now();
        // Two limits: the shared connect deadline applies only until audio flows, and then silence
        // beyond timeout does. Example with 9000 ms: audio flowing and the last byte 9.5 s ago
        // gives Timeout.
        if ((!audioFlowing && now > connectDeadline) || now - lastActivity > timeout) {
            failure = ErrorCode::Timeout;
            return false;
        }
        return true;
    }
};

// libcurl hands size*count bytes; answering anything other than that count ends the transfer.
size_t writeCallback(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    return t->write(data, size * count) ? size * count : CURL_WRITEFUNC_ERROR;
}

size_t headerCallback(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    return t->header(data, size * count) ? size * count : 0;
}

int progressCallback(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Transfer *>(user)->progress() ? 0 : 1;
}

// A refused connection counts as a proxy failure when a proxy is in use. Codes not listed map to
// Connect.
ErrorCode fromCurl(CURLcode code, bool viaProxy)
{
    switch (code) {
    case CURLE_OK:
        return ErrorCode::Ok;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return ErrorCode::BadScheme;
    case CURLE_COULDNT_RESOLVE_PROXY:
        return ErrorCode::Proxy;
    case CURLE_COULDNT_CONNECT:
        return viaProxy ? ErrorCode::Proxy : ErrorCode::Connect;
    case CURLE_OPERATION_TIMEDOUT:
        return ErrorCode::Timeout;
    case CURLE_TOO_MANY_REDIRECTS:
        return ErrorCode::TooManyRedirects;
    case CURLE_HTTP_RETURNED_ERROR:
        return ErrorCode::HttpStatus;
    case CURLE_OUT_OF_MEMORY:
        return ErrorCode::Unknown;
    default:
        return ErrorCode::Connect;
    }
}

// libcurl's answer to a header line beyond its limit.
bool headTooLarge(CURLcode code)
{
#if LIBCURL_VERSION_NUM >= 0x080600
    // CURLE_TOO_LARGE exists only from libcurl 0x080600 on; out of memory is taken as the same
    // answer with any version.
    if (code == CURLE_TOO_LARGE)
        return true;
#endif
    return code == CURLE_OUT_OF_MEMORY;
}

} // namespace

HttpDownload::HttpDownload(DownloadSettings settings, DownloadEvents events)
    : m_settings(std::move(settings)), m_events(std::move(events))
{
}

bool HttpDownload::looksLikePlaylist(const QByteArray &start)
{
    QByteArray text = start;
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.mid(3);
    if (startsWithNoCase(text.trimmed(), "#EXTM3U"))
        return true;
    // The first line that is no comment says it.
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';'))
            continue;
        return startsWithNoCase(line, "[playlist]") || startsWithNoCase(line, "http://")
               || startsWithNoCase(line, "https://");
    }
    return false;
}

QByteArray HttpDownload::firstPlaylistEntry(const QByteArray &text)
{
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';') || line.startsWith('['))
            continue;
        // .pls: "File1=address"; .m3u: the address itself.
        const qsizetype eq = line.indexOf('=');
        if (startsWithNoCase(line, "file") && eq > 0)
            line = line.mid(eq + 1).trimmed();
        if (startsWithNoCase(line, "http://") || startsWithNoCase(line, "https://"))
            return line;
    }
    return {};
}

// One deadline covers every hop. The Streamed case returns only after the streaming transfer has
// ended, so run() blocks for the whole download.
ErrorCode HttpDownload::run(const std::function<void()> &onConnected)
{
    QByteArray url = m_settings.url;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_settings.timeoutMs);
    for (int depth = 0; depth <= MaxPlaylistDepth; ++depth) {
        QByteArray next;
        ErrorCode error = ErrorCode::Ok;
        // Checked before each hop, so a playlist chain that used up the time fails without
        // starting another connect.
        if (Clock::now() >= deadline)
            return ErrorCode::Timeout;
        switch (transfer(url, deadline, &next, &error, onConnected)) {
        case Outcome::Streamed:
            return ErrorCode::Ok;
        case Outcome::Failed:
            return error;
        case Outcome::Playlist:
            if (next.isEmpty())
                return ErrorCode::Playlist;
            url = next;
            break;
        }
    }
    return ErrorCode::Playlist;
}

HttpDownload::Outcome HttpDownload::transfer(const QByteArray &url, Clock::time_point deadline,
                                             QByteArray *nextUrl, ErrorCode *error,
                                             const std::function<void()> &onConnected)
{
    // Also applies to playlist entries; redirects are limited to http and https by
    // CURLOPT_REDIR_PROTOCOLS_STR below.
    if (!startsWithNoCase(url, "http://") && !startsWithNoCase(url, "https://")) {
        *error = ErrorCode::BadScheme;
        return Outcome::Failed;
    }
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    std::unique_ptr<curl_slist, SlistDeleter> headers(
        curl_slist_append(nullptr, "Icy-MetaData: 1"));
    if (!curl || !headers) {
        *error = ErrorCode::Unknown;
        return Outcome::Failed;
    }
    Transfer t;
    t.events = &m_events;
    t.aborted = &m_aborted;
    t.waiting = &m_waiting;
    t.onConnected = &onConnected;
    t.followPlaylists = m_settings.followPlaylists;
    t.timeout = std::chrono::milliseconds(m_settings.timeoutMs);
    t.connectDeadline = deadline;
    // What is left of the shared deadline. It is clamped to at least 1 ms below, because 0 would
    // give libcurl's default connect time-out.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());

    CURL *c = curl.get();
    const QByteArray urlText = url; // keeps the bytes alive for libcurl
    curl_easy_setopt(c, CURLOPT_URL, urlText.constData());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Tonvista/1.0");
    // Lets a head that is not HTTP/1.x, such as "ICY 200 OK", reach the write callback as body
    // bytes, where write() parses it.
    curl_easy_setopt(c, CURLOPT_HTTP09_ALLOWED, 1L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, long(MaxRedirects));
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(std::max<std::int64_t>(1, left.count())));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // With null, no Accept-Encoding is sent and libcurl decodes nothing, so bytes arrive as the
    // server sent them.
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, nullptr);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &writeCallback);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &headerCallback);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &progressCallback);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    // Needed for the progress callback to run at all; it drives the aborts and both time-outs.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 16384L);

    QByteArray proxyText;
    bool viaProxy = false;
    if (!m_settings.proxy) {
        curl_easy_setopt(c, CURLOPT_PROXY, ""); // direct, whatever the environment says
    } else if (!m_settings.proxy->isEmpty()) {
        proxyText = *m_settings.proxy;
        if (!proxyText.contains("://"))
            proxyText.prepend("http://");
        curl_easy_setopt(c, CURLOPT_PROXY, proxyText.constData());
        viaProxy = true;
    } else {
        // An empty proxy text leaves CURLOPT_PROXY unset, so libcurl reads the environment itself.
        // This guess only decides whether a refused connection reports Proxy.
        viaProxy = !qgetenv("http_proxy").isEmpty() || !qgetenv("https_proxy").isEmpty()
                   || !qgetenv("HTTPS_PROXY").isEmpty() || !qgetenv("ALL_PROXY").isEmpty()
                   || !qgetenv("all_proxy").isEmpty();
    }

    // Blocks for the whole answer; for a stream that is until it ends, fails or is aborted.
    const CURLcode code = curl_easy_perform(c);
    // A body of unknown type shorter than the first block.
    if (code == CURLE_OK && t.kind == Transfer::Kind::Unknown && !t.sniffed.isEmpty() && !t.failure
        && !m_aborted)
        t.decideSniffed();

    // Playlist text is used even when the transfer then failed with a libcurl error, as long as
    // some of it arrived and no callback failure was set.
    if (t.kind == Transfer::Kind::Playlist && (code == CURLE_OK || !t.playlist.isEmpty())
        && !t.failure && !m_aborted) {
        *nextUrl = firstPlaylistEntry(t.playlist);
        return Outcome::Playlist;
    }
    // Once audio has flowed, the result is Streamed whatever ended the transfer (silence, abort or
    // libcurl error).
    if (t.audioFlowing)
        return Outcome::Streamed;
    // The answer ended before any audio: an empty body is not a stream.
    if (t.failure)
        *error = *t.failure;
    else if (!t.headDone && !t.lines.isEmpty() && headTooLarge(code))
        *error = ErrorCode::Format; // a header line longer than libcurl takes
    else if (code == CURLE_OK || code == CURLE_WRITE_ERROR || code == CURLE_ABORTED_BY_CALLBACK)
        *error = m_aborted ? ErrorCode::Connect : ErrorCode::Format;
    else
        *error = fromCurl(code, viaProxy);
    return Outcome::Failed;
}

} // namespace tonvista::audio
