#include "platform/net/httpget.h"

#include <QUrl>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace tonvista::net {
namespace {

std::atomic<long> g_connectMs{long(Timeouts{}.connect.count())};
std::atomic<long> g_stallMs{long(Timeouts{}.stall.count())};
std::atomic<long> g_totalMs{long(Timeouts{}.total.count())};

struct EasyDeleter
{
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

void initCurlOnce()
{
    // curl_global_init is not thread-safe; the first download may come from
    // any thread.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The body as it arrives, refused once it would grow past the cap.
struct BodySink
{
    QByteArray body;
    qsizetype cap = 0;
    bool overCap = false;
};

size_t appendBody(char *data, size_t size, size_t count, void *userData)
{
    auto *sink = static_cast<BodySink *>(userData);
    const size_t bytes = size * count;
    if (bytes > size_t(sink->cap - sink->body.size())) {
        sink->overCap = true;
        return 0; // any other count than bytes ends the transfer
    }
    sink->body.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

// Ends a transfer whose answer, once begun, has not moved a byte either way
// for the stall time, or that its caller cancelled; curl calls this at
// least once a second while it waits. Before the answer's first byte only
// the whole transfer's deadline counts: a service may take its time to
// act on a request (a mail sent) before it says a word.
struct TransferWatch
{
    std::chrono::milliseconds stallLimit;
    const std::atomic<bool> *cancel = nullptr;
    // Bytes of the answer's heads; the body's come with each call.
    curl_off_t headBytes = 0;
    std::chrono::steady_clock::time_point lastMove{};
    curl_off_t lastDown = 0;
    curl_off_t lastUp = 0;

    [[nodiscard]] bool cancelled() const { return cancel && cancel->load(); }
};

size_t countHead(char *, size_t size, size_t count, void *userData)
{
    static_cast<TransferWatch *>(userData)->headBytes += curl_off_t(size * count);
    return size * count;
}

int watchTransfer(void *userData, curl_off_t, curl_off_t downNow, curl_off_t, curl_off_t upNow)
{
    auto *watch = static_cast<TransferWatch *>(userData);
    if (watch->cancelled())
        return 1;
    const curl_off_t down = watch->headBytes + downNow;
    if (down == 0)
        return 0;
    const auto now = std::chrono::steady_clock::now();
    if (down != watch->lastDown || upNow != watch->lastUp) {
        watch->lastDown = down;
        watch->lastUp = upNow;
        watch->lastMove = now;
        return 0;
    }
    return now - watch->lastMove > watch->stallLimit ? 1 : 0;
}

enum class Way { AnyStatus, Status200, PostForm };

struct Outcome
{
    CURLcode code = CURLE_FAILED_INIT;
    long status = 0;
    QByteArray body;
    // Over the cap or cancelled: whatever arrived does not count.
    bool refused = false;

    [[nodiscard]] bool complete() const { return code == CURLE_OK && !refused; }
};

HeaderList headerList(std::initializer_list<const char *> lines)
{
    curl_slist *list = nullptr;
    for (const char *line : lines) {
        curl_slist *grown = curl_slist_append(list, line);
        if (!grown) {
            curl_slist_free_all(list);
            return {};
        }
        list = grown;
    }
    return HeaderList(list);
}

void setCommonOptions(CURL *h, const QByteArray &url, BodySink &sink, TransferWatch &watch,
                      qsizetype maxBody)
{
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    // A picture address comes from the catalogue on the web: never let it
    // (or a redirect) reach local files or other kinds of service.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, g_connectMs.load());
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, g_totalMs.load());
    // A length announced over the cap fails before the body is read.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBody));
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &watchTransfer);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &watch);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &countHead);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &watch);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
}

Outcome transfer(const QString &address, Way way, const Limits &limits, const QByteArray &form = {})
{
    Outcome outcome;
    if (!isWebAddress(address) || limits.maxBody < 0)
        return outcome;
    initCurlOnce();
    EasyHandle easy(curl_easy_init());
    if (!easy)
        return outcome;
    CURL *const h = easy.get();

    const QByteArray url = QUrl(address, QUrl::TolerantMode).toEncoded();
    BodySink sink{{}, limits.maxBody};
    TransferWatch watch{std::chrono::milliseconds(g_stallMs.load()), limits.cancel};
    setCommonOptions(h, url, sink, watch, limits.maxBody);

    HeaderList headers;
    switch (way) {
    case Way::AnyStatus:
        curl_easy_setopt(h, CURLOPT_USERAGENT, "Tonvista:INET");
        // The body must come from the server, not from a cache on the way.
        headers = headerList({"Cache-Control: no-cache", "Pragma: no-cache"});
        break;
    case Way::Status200:
        break;
    case Way::PostForm:
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(form.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, form.constData());
        // "Expect:" keeps curl from waiting for a "100 Continue" that a
        // plain server never sends.
        headers = headerList({"Content-Type: application/x-www-form-urlencoded", "Expect:"});
        break;
    }
    if (headers)
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

    outcome.code = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &outcome.status);
    outcome.refused = sink.overCap || outcome.code == CURLE_FILESIZE_EXCEEDED || watch.cancelled();
    outcome.body = outcome.refused ? QByteArray() : std::move(sink.body);
    return outcome;
}

} // namespace

void setTimeouts(const Timeouts &value)
{
    g_connectMs = static_cast<long>(value.connect.count());
    g_stallMs = static_cast<long>(value.stall.count());
    g_totalMs = static_cast<long>(value.total.count());
}

Timeouts timeouts()
{
    return {std::chrono::milliseconds(g_connectMs.load()), std::chrono::milliseconds(g_stallMs.load()),
            std::chrono::milliseconds(g_totalMs.load())};
}

bool isWebAddress(const QString &address)
{
    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool speaksHttps()
{
    initCurlOnce();
    const curl_version_info_data *info = curl_version_info(CURLVERSION_NOW);
    if (!info || !(info->features & CURL_VERSION_SSL) || !info->protocols)
        return false;
    for (const char *const *protocol = info->protocols; *protocol; ++protocol) {
        if (qstrcmp(*protocol, "https") == 0)
            return true;
    }
    return false;
}

Fetched getAnyStatus(const QString &address, const Limits &limits)
{
    Outcome outcome = transfer(address, Way::AnyStatus, limits);
    return {std::move(outcome.body), outcome.complete()};
}

std::optional<QByteArray> getStatus200(const QString &address, const Limits &limits)
{
    Outcome outcome = transfer(address, Way::Status200, limits);
    if (!outcome.complete() || outcome.status != 200)
        return std::nullopt;
    return std::move(outcome.body);
}

std::optional<Answer> postForm(const QString &address, const QByteArray &form, const Limits &limits)
{
    Outcome outcome = transfer(address, Way::PostForm, limits, form);
    if (!outcome.complete())
        return std::nullopt;
    return Answer{outcome.status, std::move(outcome.body)};
}

} // namespace tonvista::net
