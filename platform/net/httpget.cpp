#include "platform/net/httpget.h"

#include <QUrl>

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace tonvista::net {
namespace {

std::atomic<long> g_connectMs{15'000};
std::atomic<long> g_stallMs{30'000};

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

size_t appendBody(char *data, size_t size, size_t count, void *userData)
{
    const size_t bytes = size * count;
    static_cast<QByteArray *>(userData)->append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

// Ends a transfer that has not moved a byte either way for the stall time;
// curl calls this at least once a second while it waits.
struct StallWatch
{
    std::chrono::milliseconds limit;
    std::chrono::steady_clock::time_point lastMove = std::chrono::steady_clock::now();
    curl_off_t lastDown = 0;
    curl_off_t lastUp = 0;
};

int watchStall(void *userData, curl_off_t, curl_off_t downNow, curl_off_t, curl_off_t upNow)
{
    auto *watch = static_cast<StallWatch *>(userData);
    const auto now = std::chrono::steady_clock::now();
    if (downNow != watch->lastDown || upNow != watch->lastUp) {
        watch->lastDown = downNow;
        watch->lastUp = upNow;
        watch->lastMove = now;
        return 0;
    }
    return now - watch->lastMove > watch->limit ? 1 : 0;
}

enum class Way { AnyStatus, Status200 };

struct Outcome
{
    CURLcode code = CURLE_FAILED_INIT;
    long status = 0;
    QByteArray body;
};

Outcome fetch(const QString &address, Way way)
{
    Outcome outcome;
    if (!isWebAddress(address))
        return outcome;
    initCurlOnce();
    EasyHandle easy(curl_easy_init());
    if (!easy)
        return outcome;
    CURL *const h = easy.get();

    const QByteArray url = QUrl(address, QUrl::TolerantMode).toEncoded();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    // A picture address comes from the catalogue on the web: never let it
    // (or a redirect) reach local files or other kinds of service.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, g_connectMs.load());
    StallWatch watch{std::chrono::milliseconds(g_stallMs.load())};
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &watchStall);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &watch);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &outcome.body);

    HeaderList headers;
    if (way == Way::AnyStatus) {
        curl_easy_setopt(h, CURLOPT_USERAGENT, "Tonvista:INET");
        // The body must come from the server, not from a cache on the way.
        headers.reset(curl_slist_append(nullptr, "Cache-Control: no-cache"));
        if (headers)
            curl_slist_append(headers.get(), "Pragma: no-cache");
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    }

    outcome.code = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &outcome.status);
    return outcome;
}

} // namespace

void setTimeouts(const Timeouts &value)
{
    g_connectMs = static_cast<long>(value.connect.count());
    g_stallMs = static_cast<long>(value.stall.count());
}

Timeouts timeouts()
{
    return {std::chrono::milliseconds(g_connectMs.load()), std::chrono::milliseconds(g_stallMs.load())};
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

QByteArray getAnyStatus(const QString &address)
{
    return fetch(address, Way::AnyStatus).body;
}

std::optional<QByteArray> getStatus200(const QString &address)
{
    Outcome outcome = fetch(address, Way::Status200);
    if (outcome.code != CURLE_OK || outcome.status != 200)
        return std::nullopt;
    return std::move(outcome.body);
}

} // namespace tonvista::net
