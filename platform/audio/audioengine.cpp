#include "platform/audio/audioengine.h"

#include "platform/audio/downloadbuffer.h"
#include "platform/audio/gstptr.h"
#include "platform/audio/httpdownload.h"
#include "platform/audio/icyheaders.h"
#include "platform/audio/mpegheader.h"

#include <QSettings>

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace tonvista::audio {

namespace {

thread_local ErrorCode t_lastError = ErrorCode::Ok;
thread_local QString t_lastDetail;

bool fail(ErrorCode code)
{
    t_lastError = code;
    return false;
}

bool succeed()
{
    t_lastError = ErrorCode::Ok;
    return true;
}

constexpr std::size_t MaxBandsPerStream = 8;
constexpr std::size_t SniffBytes = 8192;
constexpr std::size_t BlockSize = 4096;
constexpr int BufferSeconds = 5;

const char *const RequiredElements[] = {"appsrc",          "decodebin", "audioconvert",
                                        "audioresample",   "equalizer-nbands",
                                        "volume",          "level",     "autoaudiosink"};

void preferDecoder(const char *name, guint rank)
{
    if (GstPluginFeature *feature = gst_registry_find_feature(gst_registry_get(), name, GST_TYPE_ELEMENT_FACTORY)) {
        gst_plugin_feature_set_rank(feature, rank);
        gst_object_unref(feature);
    }
}

void initLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gst_init(nullptr, nullptr);
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // MP3 through mpg123 and AAC through faad: decodebin would pick
        // FFmpeg's decoders (of the same or a higher rank) and with them
        // load FFmpeg's libraries, some 30 MB more of the program's memory.
        // A system without one of them keeps decodebin's own pick.
        preferDecoder("mpg123audiodec", GST_RANK_PRIMARY);
        preferDecoder("faad", GST_RANK_PRIMARY + 1);
    });
}

QSettings settingsStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tonvista"),
                     QStringLiteral("Tonvista"));
}

const QString MasterVolumeKey = QStringLiteral("Audio/MasterVolume");

struct SyncEntry
{
    SyncHandle handle;
    SyncType type;
    SyncProc proc;
    void *user;
};

// The levels of a stream's last intervals, which the streaming thread that
// measures them writes (from the bus's sync handler, so no message is posted
// to another thread) and level() reads without a lock. Each entry is one
// atomic word, so a reader never sees half of one: the high 32 bits say when
// the interval's end is heard (milliseconds after origin), the low 32 the
// packed level. There is one writer, the stream's streaming thread; a reader
// that meets an entry overwritten meanwhile meets a newer one.
struct LevelRing
{
    static constexpr std::size_t Size = 64;
    const std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();
    std::array<std::atomic<std::uint64_t>, Size> entries{};
    std::atomic<std::uint64_t> written = 0;
    std::atomic<std::uint32_t> lastMeasured = 0; // ms after origin, of the newest entry

    [[nodiscard]] std::uint32_t msAt(std::chrono::steady_clock::time_point t) const
    {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - origin).count();
        return std::uint32_t(std::clamp<std::int64_t>(ms, 0, std::numeric_limits<std::uint32_t>::max()));
    }

    void push(std::uint32_t heardMs, std::uint32_t packed, std::uint32_t measuredMs)
    {
        const std::uint64_t n = written.load(std::memory_order_relaxed);
        entries[n % Size].store((std::uint64_t(heardMs) << 32) | packed, std::memory_order_relaxed);
        lastMeasured.store(measuredMs, std::memory_order_relaxed);
        written.store(n + 1, std::memory_order_release);
    }
};

} // namespace

// One stream: its download thread, buffer, tags and media pipeline.
struct Stream
{
    StreamHandle handle = 0;
    DownloadProc proc;
    MetaProc metaProc;
    void *user = nullptr;
    DownloadBuffer buffer;
    std::unique_ptr<HttpDownload> download;
    std::thread thread;

    std::atomic<bool> connected = false;
    std::atomic<bool> downloadEnded = false;
    std::atomic<bool> playing = false;
    std::atomic<bool> shutDown = false;
    // A meta sync is posted and has not begun: later changes join it.
    std::atomic<bool> metaSyncPosted = false;

    // Guards the connect outcome below.
    std::mutex connectMutex;
    std::condition_variable connectChanged;
    enum class ConnectState { Connecting, Connected, Failed } connectState = ConnectState::Connecting;
    ErrorCode connectError = ErrorCode::Ok;
    QString connectDetail;

    // Guards tags, syncs, bands and volume.
    mutable std::mutex mutex;
    QByteArray headerBlock;
    bool icy = false;
    QByteArray meta;
    std::vector<SyncEntry> syncs;
    std::vector<ParamEqParameters> bands;
    float volume = 1.0f;
    LevelRing levels;

    // Held while the streaming thread reads the output's clock for a level:
    // the sink must not close its device meanwhile (ALSA's sink then aborts
    // the program).
    std::mutex clockMutex;

    // The pipeline: built while the download connects, torn down in shutdown().
    GstElement *pipeline = nullptr;
    GstElement *appsrc = nullptr;
    GstElement *convert = nullptr;
    GstElement *equalizer = nullptr;
    GstElement *volumeElement = nullptr;
    GSource *busWatch = nullptr;
    bool audioLinked = false; // streaming thread only

    // Guards the buffer watcher and what it was last told; held while it
    // runs, so that it is told in order.
    std::mutex watchMutex;
    BufferProc watcher;
    void *watcherUser = nullptr;
    int toldFill = -1;
    bool toldConnected = false;

    // Tells the watcher when the fill or the connection changed.
    void bufferChanged(bool force = false)
    {
        std::lock_guard lock(watchMutex);
        if (!watcher)
            return;
        const std::size_t capacity = buffer.capacity();
        const int fill = int(std::nearbyint(double(buffer.size()) * 100.0 / double(capacity)));
        const bool isConnected = connected.load();
        if (!force && fill == toldFill && isConnected == toldConnected)
            return;
        toldFill = fill;
        toldConnected = isConnected;
        watcher(fill, isConnected, watcherUser);
    }

    ~Stream()
    {
        if (pipeline) {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
        }
    }

    void applyBand(std::size_t index) const;
};

void Stream::applyBand(std::size_t index) const
{
    if (!equalizer || index >= bands.size())
        return;
    GObject *band = gst_child_proxy_get_child_by_index(GST_CHILD_PROXY(equalizer), guint(index));
    if (!band)
        return;
    const ParamEqParameters &p = bands[index];
    g_object_set(band, "type", 0 /* peak */, "freq", double(p.center), "bandwidth",
                 semitonesToHz(p.center, p.bandwidth), "gain", double(std::clamp(p.gain, -24.0f, 12.0f)),
                 nullptr);
    g_object_unref(band);
}

class AudioEngine::Private
{
public:
    bool buildPipeline(Stream &stream);
    void runDownload(const std::shared_ptr<Stream> &stream, DownloadSettings settings);
    void shutdown(Stream &stream);
    void post(std::function<void()> task);
    void raiseSyncs(StreamHandle handle, SyncType type);
    void streamEnded(StreamHandle handle);
    void onBusMessage(StreamHandle handle, GstMessage *message);
    static GstBusSyncReply onLevelMessage(GstBus *bus, GstMessage *message, gpointer stream);
    std::shared_ptr<Stream> find(StreamHandle handle) const;
    std::shared_ptr<Stream> take(StreamHandle handle);
    // The stream an effect belongs to and the effect's band, or no stream.
    std::pair<std::shared_ptr<Stream>, std::size_t> bandOf(FxHandle fx) const;
    std::uint32_t nextHandle();
    float masterVolume() const { return master.load(); }
    void applyVolume(Stream &stream) const;

    std::atomic<bool> initialised = false;
    std::atomic<float> master = 1.0f;

    // The engine's event thread: bus messages and sync procedures.
    GMainContext *context = nullptr;
    GMainLoop *loop = nullptr;
    std::thread eventThread;

    // Guards streams, fxOwners, options and the handle counter.
    mutable std::mutex mutex;
    std::map<StreamHandle, std::shared_ptr<Stream>> streams;
    std::map<FxHandle, std::pair<StreamHandle, std::size_t>> fxOwners;
    std::uint32_t lastHandle = 0;
    // Streams still connecting in createStream(); free() aborts them and
    // waits until every create has left (inFlightDone).
    std::vector<std::shared_ptr<Stream>> connecting;
    std::condition_variable inFlightDone;
    bool followPlaylists = false;
    int preBuffer = 0;
    int netTimeout = 9000;
    std::optional<QByteArray> proxy;
};

std::uint32_t AudioEngine::Private::nextHandle()
{
    // Called with mutex held.
    if (++lastHandle == 0)
        ++lastHandle;
    return lastHandle;
}

std::pair<std::shared_ptr<Stream>, std::size_t> AudioEngine::Private::bandOf(FxHandle fx) const
{
    std::lock_guard lock(mutex);
    const auto it = fxOwners.find(fx);
    if (it == fxOwners.end())
        return {};
    const auto s = streams.find(it->second.first);
    if (s == streams.end())
        return {};
    return {s->second, it->second.second};
}

std::shared_ptr<Stream> AudioEngine::Private::find(StreamHandle handle) const
{
    std::lock_guard lock(mutex);
    const auto it = streams.find(handle);
    return it == streams.end() ? nullptr : it->second;
}

std::shared_ptr<Stream> AudioEngine::Private::take(StreamHandle handle)
{
    std::lock_guard lock(mutex);
    const auto it = streams.find(handle);
    if (it == streams.end())
        return nullptr;
    std::shared_ptr<Stream> stream = it->second;
    streams.erase(it);
    for (auto fx = fxOwners.begin(); fx != fxOwners.end();) {
        if (fx->second.first == handle)
            fx = fxOwners.erase(fx);
        else
            ++fx;
    }
    return stream;
}

void AudioEngine::Private::applyVolume(Stream &stream) const
{
    float v = 1.0f;
    {
        std::lock_guard lock(stream.mutex);
        v = stream.volume;
    }
    if (stream.volumeElement)
        g_object_set(stream.volumeElement, "volume", double(v * masterVolume()), nullptr);
}

void AudioEngine::Private::post(std::function<void()> task)
{
    if (!context)
        return;
    GSource *source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    auto *heap = new std::function<void()>(std::move(task));
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()> *>(data))();
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()> *>(data); });
    g_source_attach(source, context);
    g_source_unref(source);
}

void AudioEngine::Private::raiseSyncs(StreamHandle handle, SyncType type)
{
    const std::shared_ptr<Stream> stream = find(handle);
    if (!stream)
        return;
    std::vector<SyncEntry> due;
    {
        std::lock_guard lock(stream->mutex);
        for (const SyncEntry &entry : stream->syncs) {
            if (entry.type == type)
                due.push_back(entry);
        }
    }
    // Without any lock: the procedures call back into the engine.
    for (const SyncEntry &entry : due)
        entry.proc(entry.handle, handle, 0, entry.user);
}

void AudioEngine::Private::streamEnded(StreamHandle handle)
{
    raiseSyncs(handle, SyncType::End);
    if (const std::shared_ptr<Stream> stream = take(handle))
        shutdown(*stream);
}

// A level message, on the streaming thread that measured it: stored for
// level() and dropped, so the bus posts nothing to the event thread for it.
// A message the handler drops is its own to release; one it passes stays
// the bus's.
GstBusSyncReply AudioEngine::Private::onLevelMessage(GstBus *, GstMessage *message, gpointer data)
{
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ELEMENT)
        return GST_BUS_PASS;
    const GstStructure *s = gst_message_get_structure(message);
    if (!s || !gst_structure_has_name(s, "level"))
        return GST_BUS_PASS;
    const GstMessagePtr dropped(message);
    auto &stream = *static_cast<Stream *>(data);
    GstClockTime runningTime = 0;
    GstClockTime duration = 0;
    gst_structure_get_clock_time(s, "running-time", &runningTime);
    gst_structure_get_clock_time(s, "duration", &duration);
    const GValue *peaks = gst_structure_get_value(s, "peak");
    if (!peaks)
        return GST_BUS_DROP;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    auto *array = static_cast<GValueArray *>(g_value_get_boxed(peaks));
    std::uint32_t channel[2] = {0, 0};
    const guint n = array ? array->n_values : 0;
    for (guint i = 0; i < std::min<guint>(n, 2); ++i) {
        const double db = g_value_get_double(g_value_array_get_nth(array, i));
        const double linear = std::clamp(std::pow(10.0, db / 20.0), 0.0, 1.0);
        channel[i] = std::uint32_t(std::lround(linear * 32768.0));
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (n == 1)
        channel[1] = channel[0];
    // When the output's clock passes the interval's end, from here: the one
    // look at the output's clock per interval, so that level() never has to
    // ask the sound server.
    const auto now = std::chrono::steady_clock::now();
    GstClockTime playing = GST_CLOCK_TIME_NONE;
    {
        std::lock_guard clockLock(stream.clockMutex);
        if (!stream.shutDown)
            playing = gst_element_get_current_running_time(stream.pipeline);
    }
    const GstClockTime end = runningTime + duration;
    const auto ahead = playing == GST_CLOCK_TIME_NONE || end <= playing ? std::chrono::nanoseconds(0)
                                                                         : std::chrono::nanoseconds(end - playing);
    stream.levels.push(stream.levels.msAt(now + ahead), channel[0] | (channel[1] << 16), stream.levels.msAt(now));
    return GST_BUS_DROP;
}

void AudioEngine::Private::onBusMessage(StreamHandle handle, GstMessage *message)
{
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
    case GST_MESSAGE_ERROR:
        streamEnded(handle);
        break;
    default:
        break;
    }
}

bool AudioEngine::Private::buildPipeline(Stream &stream)
{
    GstElement *pipeline = gst_pipeline_new(nullptr);
    GstElement *src = gst_element_factory_make("appsrc", nullptr);
    GstElement *decode = gst_element_factory_make("decodebin", nullptr);
    GstElement *convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement *resample = gst_element_factory_make("audioresample", nullptr);
    GstElement *eq = gst_element_factory_make("equalizer-nbands", nullptr);
    GstElement *vol = gst_element_factory_make("volume", nullptr);
    GstElement *level = gst_element_factory_make("level", nullptr);
    GstElement *sink = gst_element_factory_make("autoaudiosink", nullptr);
    GstElement *all[] = {src, decode, convert, resample, eq, vol, level, sink};
    if (!pipeline || std::any_of(std::begin(all), std::end(all), [](GstElement *e) { return !e; })) {
        for (GstElement *e : all) {
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        }
        if (pipeline)
            gst_object_unref(pipeline);
        return fail(ErrorCode::MissingComponent);
    }
    stream.pipeline = pipeline;
    gst_bin_add_many(GST_BIN(pipeline), src, decode, convert, resample, eq, vol, level, sink, nullptr);

    // appsrc keeps only one block: the rest waits in the download buffer,
    // whose fill is what the buffer gauge and the start rule read.
    g_object_set(src, "stream-type", GST_APP_STREAM_TYPE_STREAM, "format", GST_FORMAT_BYTES,
                 "is-live", FALSE, "max-bytes", guint64(BlockSize), nullptr);
    GstAppSrcCallbacks callbacks{};
    callbacks.need_data = [](GstAppSrc *appsrc, guint, gpointer user) {
        auto *s = static_cast<Stream *>(user);
        const QByteArray chunk = s->buffer.take(BlockSize);
        s->bufferChanged();
        if (chunk.isEmpty()) {
            gst_app_src_end_of_stream(appsrc);
            return;
        }
        gst_app_src_push_buffer(appsrc, gst_buffer_new_memdup(chunk.constData(), gsize(chunk.size())));
    };
    gst_app_src_set_callbacks(GST_APP_SRC(src), &callbacks, &stream, nullptr);

    // All bands exist from the start: changing their number re-creates
    // them, which is not safe while audio flows. Bands at 0 dB pass the
    // sound unchanged (and all at 0 dB the element passes through).
    g_object_set(eq, "num-bands", guint(MaxBandsPerStream), nullptr);
    for (guint i = 0; i < MaxBandsPerStream; ++i) {
        GObject *band = gst_child_proxy_get_child_by_index(GST_CHILD_PROXY(eq), i);
        if (band) {
            g_object_set(band, "gain", 0.0, nullptr);
            g_object_unref(band);
        }
    }
    g_object_set(level, "interval", guint64(20 * GST_MSECOND), "post-messages", TRUE, nullptr);

    if (!gst_element_link(src, decode) || !gst_element_link_many(convert, resample, eq, vol, level, sink, nullptr))
        return fail(ErrorCode::Pipeline);

    g_signal_connect(decode, "pad-added", G_CALLBACK(+[](GstElement *, GstPad *pad, gpointer user) {
                         auto *s = static_cast<Stream *>(user);
                         if (s->audioLinked)
                             return;
                         GstCapsPtr caps(gst_pad_get_current_caps(pad));
                         if (!caps)
                             caps.reset(gst_pad_query_caps(pad, nullptr));
                         const GstStructure *st = caps ? gst_caps_get_structure(caps.get(), 0) : nullptr;
                         if (!st || !g_str_has_prefix(gst_structure_get_name(st), "audio/"))
                             return;
                         GstPtr<GstPad> sinkPad(gst_element_get_static_pad(s->convert, "sink"));
                         if (gst_pad_link(pad, sinkPad.get()) == GST_PAD_LINK_OK)
                             s->audioLinked = true;
                     }),
                     &stream);

    stream.appsrc = src;
    stream.convert = convert;
    stream.equalizer = eq;
    stream.volumeElement = vol;

    // Opening the output now makes a missing sound device a create error.
    if (gst_element_set_state(pipeline, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE)
        return fail(ErrorCode::NoOutput);

    GstPtr<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(pipeline)));
    gst_bus_set_sync_handler(bus.get(), &Private::onLevelMessage, &stream, nullptr);
    stream.busWatch = gst_bus_create_watch(bus.get());
    struct WatchData
    {
        Private *d;
        StreamHandle handle;
    };
    GstBusFunc onMessage = [](GstBus *, GstMessage *message, gpointer data) -> gboolean {
        auto *w = static_cast<WatchData *>(data);
        w->d->onBusMessage(w->handle, message);
        return G_SOURCE_CONTINUE;
    };
    // A bus source calls its callback as a GstBusFunc.
    g_source_set_callback(stream.busWatch, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(onMessage)),
                          new WatchData{this, stream.handle},
                          [](gpointer data) { delete static_cast<WatchData *>(data); });
    g_source_attach(stream.busWatch, context);
    return succeed();
}

void AudioEngine::Private::runDownload(const std::shared_ptr<Stream> &stream, DownloadSettings settings)
{
    Stream *s = stream.get();
    DownloadEvents events;
    events.headers = [s](const QList<QByteArray> &lines, bool icy) {
        QByteArray block;
        for (const QByteArray &line : lines)
            block += line + '\0';
        block += '\0';
        s->buffer.setCapacity(std::size_t(icyBitRate(lines).value_or(128)) * 1000 / 8 * BufferSeconds);
        {
            std::lock_guard lock(s->mutex);
            s->headerBlock = block;
            s->icy = icy;
        }
        if (s->proc)
            s->proc(block.constData(), 0, s->user);
    };
    events.audio = [s](const char *data, std::size_t size) {
        if (s->proc)
            s->proc(data, std::uint32_t(size), s->user);
        s->download->setWaiting(true);
        const bool ok = s->buffer.append(data, size);
        s->download->setWaiting(false);
        s->bufferChanged();
        return ok;
    };
    events.meta = [this, s, weak = std::weak_ptr<Stream>(stream)](const QByteArray &text) {
        {
            std::lock_guard lock(s->mutex);
            if (text == s->meta)
                return;
            s->meta = text;
        }
        if (s->metaProc)
            s->metaProc(text, s->user);
        if (s->metaSyncPosted.exchange(true))
            return;
        const StreamHandle handle = s->handle;
        // Cleared on the stream itself: it may not be published yet.
        post([this, handle, weak] {
            if (const std::shared_ptr<Stream> target = weak.lock())
                target->metaSyncPosted = false;
            raiseSyncs(handle, SyncType::Meta);
        });
    };
    s->download = std::make_unique<HttpDownload>(std::move(settings), std::move(events));
    // The thread keeps its stream alive: a stream freed from its own
    // download procedure is released only once the thread has left it.
    s->thread = std::thread([s, keep = stream] {
        const ErrorCode result = s->download->run([s] {
            s->connected = true;
            std::lock_guard lock(s->connectMutex);
            s->connectState = Stream::ConnectState::Connected;
            s->connectChanged.notify_all();
        });
        const bool wasConnected = s->connected.exchange(false);
        s->downloadEnded = true;
        s->buffer.finish();
        s->bufferChanged();
        {
            std::lock_guard lock(s->connectMutex);
            if (s->connectState == Stream::ConnectState::Connecting) {
                s->connectState = Stream::ConnectState::Failed;
                s->connectError = result == ErrorCode::Ok ? ErrorCode::Connect : result;
                s->connectDetail = s->download->detail();
            }
            s->connectChanged.notify_all();
        }
        if (wasConnected && s->proc)
            s->proc(nullptr, 0, s->user);
    });
}

void AudioEngine::Private::shutdown(Stream &stream)
{
    if (stream.shutDown.exchange(true))
        return;
    if (stream.download)
        stream.download->abort();
    stream.buffer.close();
    // Freed from its own download procedure: the thread cannot wait for
    // itself. It holds its stream and touches nothing else, so let it end.
    if (stream.thread.joinable() && stream.thread.get_id() == std::this_thread::get_id())
        stream.thread.detach();
    if (stream.pipeline) {
        // A clock reading begun before shutDown was set ends first.
        { const std::lock_guard clockLock(stream.clockMutex); }
        gst_element_set_state(stream.pipeline, GST_STATE_NULL);
    }
    if (stream.busWatch) {
        g_source_destroy(stream.busWatch);
        g_source_unref(stream.busWatch);
        stream.busWatch = nullptr;
    }
    if (stream.thread.joinable())
        stream.thread.join();
    stream.playing = false;
}

AudioEngine::AudioEngine() : d(std::make_unique<Private>()) {}

AudioEngine::~AudioEngine()
{
    if (d->initialised)
        free();
}

std::uint32_t AudioEngine::version()
{
    initLibraries();
    guint major = 0, minor = 0, micro = 0, nano = 0;
    gst_version(&major, &minor, &micro, &nano);
    return (major << 16) | (minor << 8) | micro;
}

QStringList AudioEngine::missingComponents()
{
    initLibraries();
    QStringList missing;
    if (version() < ((1u << 16) | (20u << 8)))
        missing.append(QStringLiteral("GStreamer 1.20"));
    for (const char *name : RequiredElements) {
        GstPtr<GstElementFactory> factory(gst_element_factory_find(name));
        if (!factory)
            missing.append(QString::fromLatin1(name));
    }
    return missing;
}

bool AudioEngine::init()
{
    if (d->initialised)
        return fail(ErrorCode::AlreadyInitialised);
    initLibraries();
    if (!missingComponents().isEmpty())
        return fail(ErrorCode::MissingComponent);
    {
        GstElement *probe = gst_element_factory_make("autoaudiosink", nullptr);
        if (!probe)
            return fail(ErrorCode::MissingComponent);
        gst_object_ref_sink(probe);
        const bool opened = gst_element_set_state(probe, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
        gst_element_set_state(probe, GST_STATE_NULL);
        gst_object_unref(probe);
        if (!opened)
            return fail(ErrorCode::NoOutput);
    }
    bool ok = false;
    const float stored = settingsStore().value(MasterVolumeKey, 1.0).toFloat(&ok);
    d->master = ok && stored >= 0.0f && stored <= 1.0f ? stored : 1.0f;

    d->context = g_main_context_new();
    d->loop = g_main_loop_new(d->context, FALSE);
    d->eventThread = std::thread([ctx = d->context, loop = d->loop] {
        g_main_context_push_thread_default(ctx);
        g_main_loop_run(loop);
        g_main_context_pop_thread_default(ctx);
    });
    d->initialised = true;
    return succeed();
}

bool AudioEngine::free()
{
    std::map<StreamHandle, std::shared_ptr<Stream>> streams;
    {
        std::unique_lock lock(d->mutex);
        // Cleared under the lock: createStream() publishes under it too.
        if (!d->initialised.exchange(false))
            return fail(ErrorCode::NotInitialised);
        for (const auto &stream : d->connecting) {
            if (stream->download)
                stream->download->abort();
        }
        d->inFlightDone.wait(lock, [&] { return d->connecting.empty(); });
        streams.swap(d->streams);
        d->fxOwners.clear();
    }
    for (auto &[handle, stream] : streams)
        d->shutdown(*stream);
    streams.clear();
    // Quit from inside the loop: a quit sent before the thread entered
    // g_main_loop_run() would be forgotten and the join would never return.
    g_main_context_invoke(
        d->context,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop *>(loop));
            return G_SOURCE_REMOVE;
        },
        d->loop);
    if (d->eventThread.joinable())
        d->eventThread.join();
    // Run what was posted last (joins, late syncs find no stream).
    while (g_main_context_iteration(d->context, FALSE)) {
    }
    g_main_loop_unref(d->loop);
    g_main_context_unref(d->context);
    d->loop = nullptr;
    d->context = nullptr;
    return succeed();
}

bool AudioEngine::isInitialised() const
{
    return d->initialised;
}

bool AudioEngine::setConfig(ConfigOption option, int value)
{
    std::lock_guard lock(d->mutex);
    switch (option) {
    case ConfigOption::FollowPlaylists:
        d->followPlaylists = value != 0;
        return succeed();
    case ConfigOption::PreBuffer:
        if (value < 0 || value > 100)
            return fail(ErrorCode::BadParameter);
        d->preBuffer = value;
        return succeed();
    case ConfigOption::NetTimeout:
        if (value <= 0)
            return fail(ErrorCode::BadParameter);
        d->netTimeout = value;
        return succeed();
    }
    return fail(ErrorCode::BadParameter);
}

int AudioEngine::config(ConfigOption option) const
{
    std::lock_guard lock(d->mutex);
    switch (option) {
    case ConfigOption::FollowPlaylists:
        return d->followPlaylists ? 1 : 0;
    case ConfigOption::PreBuffer:
        return d->preBuffer;
    case ConfigOption::NetTimeout:
        return d->netTimeout;
    }
    return 0;
}

void AudioEngine::setProxy(const std::optional<QByteArray> &proxy)
{
    std::lock_guard lock(d->mutex);
    d->proxy = proxy;
    t_lastError = ErrorCode::Ok;
}

std::optional<QByteArray> AudioEngine::proxy() const
{
    std::lock_guard lock(d->mutex);
    return d->proxy;
}

float AudioEngine::volume() const
{
    if (!d->initialised) {
        fail(ErrorCode::NotInitialised);
        return -1.0f;
    }
    succeed();
    return d->master;
}

bool AudioEngine::setVolume(float volume)
{
    if (!d->initialised)
        return fail(ErrorCode::NotInitialised);
    if (!(volume >= 0.0f && volume <= 1.0f))
        return fail(ErrorCode::BadParameter);
    d->master = volume;
    {
        QSettings settings = settingsStore();
        settings.setValue(MasterVolumeKey, double(volume));
    }
    std::vector<std::shared_ptr<Stream>> all;
    {
        std::lock_guard lock(d->mutex);
        for (const auto &[handle, stream] : d->streams)
            all.push_back(stream);
    }
    for (const auto &stream : all)
        d->applyVolume(*stream);
    return succeed();
}

StreamHandle AudioEngine::createStream(const QByteArray &url, DownloadProc proc, void *user, MetaProc meta)
{
    t_lastDetail.clear();
    const QByteArray lower = url.trimmed().toLower();
    if (!lower.startsWith("http://") && !lower.startsWith("https://")) {
        fail(d->initialised ? ErrorCode::BadScheme : ErrorCode::NotInitialised);
        return 0;
    }
    auto stream = std::make_shared<Stream>();
    stream->proc = std::move(proc);
    stream->metaProc = std::move(meta);
    stream->user = user;
    DownloadSettings settings;
    settings.url = url.trimmed();
    int preBuffer = 0;
    {
        std::lock_guard lock(d->mutex);
        if (!d->initialised) {
            fail(ErrorCode::NotInitialised);
            return 0;
        }
        stream->handle = d->nextHandle();
        settings.timeoutMs = d->netTimeout;
        settings.followPlaylists = d->followPlaylists;
        settings.proxy = d->proxy;
        preBuffer = d->preBuffer;
        d->connecting.push_back(stream);
    }
    // While the stream is in the in-flight list, free() waits for it. It
    // leaves the list either published (free() then frees it) or torn down.
    const auto failWith = [&](ErrorCode error, const QString &detail = {}) -> StreamHandle {
        d->shutdown(*stream);
        {
            std::lock_guard lock(d->mutex);
            std::erase(d->connecting, stream);
            d->inFlightDone.notify_all();
        }
        fail(error);
        t_lastDetail = detail;
        return 0;
    };
    // The request goes out first: opening the output takes as long as a
    // server's first answer, and the download touches no element.
    d->runDownload(stream, settings);
    if (!d->initialised) // free() ran meanwhile and missed this download
        stream->download->abort();
    if (!d->buildPipeline(*stream))
        return failWith(lastError());
    d->applyVolume(*stream);
    {
        std::unique_lock lock(stream->connectMutex);
        stream->connectChanged.wait(lock, [&] { return stream->connectState != Stream::ConnectState::Connecting; });
        if (stream->connectState == Stream::ConnectState::Failed) {
            // An abort by free() is reported as that, not as a network fault.
            const ErrorCode error = d->initialised ? stream->connectError : ErrorCode::NotInitialised;
            const QString detail = stream->connectDetail;
            lock.unlock();
            return failWith(error, detail);
        }
    }
    if (preBuffer > 0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(settings.timeoutMs);
        while (!stream->downloadEnded && d->initialised && std::chrono::steady_clock::now() < until
               && stream->buffer.size() * 100 < stream->buffer.capacity() * std::size_t(preBuffer))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    {
        std::unique_lock lock(d->mutex);
        if (!d->initialised) {
            lock.unlock();
            return failWith(ErrorCode::NotInitialised);
        }
        d->streams.emplace(stream->handle, stream);
        std::erase(d->connecting, stream);
        d->inFlightDone.notify_all();
    }
    succeed();
    return stream->handle;
}

bool AudioEngine::freeStream(StreamHandle handle)
{
    const std::shared_ptr<Stream> stream = d->take(handle);
    if (!stream)
        return fail(ErrorCode::BadHandle);
    d->shutdown(*stream);
    return succeed();
}

bool AudioEngine::play(StreamHandle handle)
{
    const std::shared_ptr<Stream> stream = d->find(handle);
    if (!stream)
        return fail(ErrorCode::BadHandle);
    if (stream->playing.exchange(true))
        return succeed();
    // MPEG audio, told by two frames in a row, needs no type finding: that
    // would try every other format's finder first, and load FFmpeg for it,
    // when a station's stream begins inside a frame.
    const QByteArray start = stream->buffer.peek(SniffBytes);
    if (firstMpegFrame(reinterpret_cast<const unsigned char *>(start.constData()), std::size_t(start.size()))) {
        GstCapsPtr caps(gst_caps_new_simple("audio/mpeg", "mpegversion", G_TYPE_INT, 1, nullptr));
        g_object_set(stream->appsrc, "caps", caps.get(), nullptr);
    }
    if (gst_element_set_state(stream->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        stream->playing = false;
        return fail(ErrorCode::Pipeline);
    }
    return succeed();
}

bool AudioEngine::stop(StreamHandle handle)
{
    return freeStream(handle);
}

std::int64_t AudioEngine::filePosition(StreamHandle handle, FilePosition mode) const
{
    const std::shared_ptr<Stream> stream = d->find(handle);
    if (!stream) {
        fail(ErrorCode::BadHandle);
        return -1;
    }
    switch (mode) {
    case FilePosition::BufferLength:
        succeed();
        return std::int64_t(stream->buffer.capacity());
    case FilePosition::Connected:
        succeed();
        return stream->connected ? 1 : 0;
    case FilePosition::Buffered:
        succeed();
        return std::int64_t(stream->buffer.size());
    }
    fail(ErrorCode::BadParameter);
    return -1;
}

bool AudioEngine::watchBuffer(StreamHandle handle, BufferProc proc, void *user)
{
    const std::shared_ptr<Stream> stream = d->find(handle);
    if (!stream)
        return fail(ErrorCode::BadHandle);
    {
        std::lock_guard lock(stream->watchMutex);
        stream->watcher = std::move(proc);
        stream->watcherUser = user;
    }
    stream->bufferChanged(true);
    return succeed();
}

QByteArray AudioEngine::tags(StreamHandle handle, TagType type) const
{
    const std::shared_ptr<Stream> stream = d->find(handle);
    if (!stream) {
        fail(ErrorCode::BadHandle);
        return {};
    }
    std::lock_guard lock(stream->mutex);
    QByteArray result;
    switch (type) {
    case TagType::HttpHeaders:
        if (!stream->icy)
            result = stream->headerBlock;
        break;
    case TagType::IcyHeaders:
        if (stream->icy)
            result = stream->headerBlock;
        break;
    case TagType::Meta:
        result = stream->meta;
        break;
    }
    if (result.isNull())
        fail(ErrorCode::NotAvailable);
    else
        succeed();
    return result;
}

SyncHandle AudioEngine::setSync(StreamHandle handle, SyncType type, std::uint64_t, SyncProc proc, void *user)
{
    const std::shared_ptr<Stream> stream = d->find(handle);
    if (!stream) {
        fail(ErrorCode::BadHandle);
        return 0;
    }
    if (!proc || (type != SyncType::End && type != SyncType::Meta)) {
        fail(ErrorCode::BadParameter);
        return 0;
    }
    SyncHandle sync = 0;
    {
        std::lock_guard lock(d->mutex);
        sync = d->nextHandle();
    }
    std::lock_guard lock(stream->mutex);
    stream->syncs.push_back({sync, type, std::move(proc), user});
    succeed();
    return sync;
}

bool AudioEngine::setStreamVolume(StreamHandle handle, float volume)
{
    const std::shared_ptr<Stream> stream = d->find(handle);
    if (!stream)
        return fail(ErrorCode::BadHandle);
    if (!(volume >= 0.0f && volume <= 1.0f))
        return fail(ErrorCode::BadParameter);
    {
        std::lock_guard lock(stream->mutex);
        stream->volume = volume;
    }
    d->applyVolume(*stream);
    return succeed();
}

std::optional<float> AudioEngine::streamVolume(StreamHandle handle) const
{
    const std::shared_ptr<Stream> stream = d->find(handle);
    if (!stream) {
        fail(ErrorCode::BadHandle);
        return std::nullopt;
    }
    std::lock_guard lock(stream->mutex);
    succeed();
    return stream->volume;
}

ActiveState AudioEngine::isActive(StreamHandle handle) const
{
    const std::shared_ptr<Stream> stream = d->find(handle);
    if (!stream) {
        fail(ErrorCode::BadHandle);
        return ActiveState::Stopped;
    }
    succeed();
    if (!stream->playing)
        return ActiveState::Stopped;
    if (!stream->downloadEnded && stream->buffer.starved())
        return ActiveState::Stalled;
    return ActiveState::Playing;
}

std::int64_t AudioEngine::level(StreamHandle handle) const
{
    const std::shared_ptr<Stream> stream = d->find(handle);
    if (!stream) {
        fail(ErrorCode::BadHandle);
        return -1;
    }
    if (!stream->playing) {
        fail(ErrorCode::NotPlaying);
        return -1;
    }
    succeed();
    const LevelRing &levels = stream->levels;
    const std::uint32_t now = levels.msAt(std::chrono::steady_clock::now());
    const std::uint64_t written = levels.written.load(std::memory_order_acquire);
    // No audio decoded for a while (the buffer ran dry): silence. The level
    // element measures ahead of the output, so 300 ms is also the time the
    // last measured audio takes to be heard.
    if (written == 0 || std::int64_t(now) - std::int64_t(levels.lastMeasured.load(std::memory_order_relaxed)) > 300)
        return 0;
    // The newest interval already heard.
    for (std::uint64_t i = written; i > 0 && written - i < LevelRing::Size; --i) {
        const std::uint64_t entry = levels.entries[(i - 1) % LevelRing::Size].load(std::memory_order_relaxed);
        if (std::uint32_t(entry >> 32) <= now)
            return std::int64_t(entry & 0xFFFFFFFFu);
    }
    return 0;
}

FxHandle AudioEngine::addParamEq(StreamHandle handle)
{
    const std::shared_ptr<Stream> stream = d->find(handle);
    if (!stream) {
        fail(ErrorCode::BadHandle);
        return 0;
    }
    std::lock_guard engineLock(d->mutex);
    std::lock_guard lock(stream->mutex);
    if (stream->bands.size() >= MaxBandsPerStream) {
        fail(ErrorCode::BadParameter);
        return 0;
    }
    const FxHandle fx = d->nextHandle();
    stream->bands.push_back(ParamEqParameters{});
    d->fxOwners.emplace(fx, std::make_pair(handle, stream->bands.size() - 1));
    stream->applyBand(stream->bands.size() - 1);
    succeed();
    return fx;
}

bool AudioEngine::fxGetParameters(FxHandle fx, ParamEqParameters &params) const
{
    const auto [stream, index] = d->bandOf(fx);
    if (!stream)
        return fail(ErrorCode::BadHandle);
    std::lock_guard lock(stream->mutex);
    params = stream->bands.at(index);
    return succeed();
}

bool AudioEngine::fxSetParameters(FxHandle fx, const ParamEqParameters &params)
{
    if (!(params.center >= 80.0f && params.center <= 16000.0f) || !(params.bandwidth >= 1.0f && params.bandwidth <= 36.0f)
        || !(params.gain >= -15.0f && params.gain <= 15.0f))
        return fail(ErrorCode::BadParameter);
    const auto [stream, index] = d->bandOf(fx);
    if (!stream)
        return fail(ErrorCode::BadHandle);
    std::lock_guard lock(stream->mutex);
    stream->bands.at(index) = params;
    stream->applyBand(index);
    return succeed();
}

ErrorCode AudioEngine::lastError()
{
    return t_lastError;
}

QString AudioEngine::lastErrorDetail()
{
    return t_lastDetail;
}

double semitonesToHz(double centerHz, double semitones)
{
    const double half = semitones / 24.0;
    return centerHz * (std::pow(2.0, half) - std::pow(2.0, -half));
}

} // namespace tonvista::audio
