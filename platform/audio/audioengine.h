#pragma once

// The audio engine: internet radio streams from HTTP/ICY servers, decoded,
// equalised, measured and played on the default output.
//
// Threads: every public function may be called from any thread, also from
// the callbacks (freeing the calling stream too). A stream's download
// procedure runs on that stream's download thread; sync procedures run on
// the engine's one event thread. Callbacks must never touch widgets: post
// to the window thread instead (queued calls).
//
// Handles are non-zero integers that are never reused while the engine
// lives. A call on 0, or on a handle that has been freed or has ended,
// does nothing and fails with ErrorCode::BadHandle.
//
// Failures set the calling thread's last error (lastError()); a successful
// call sets it to ErrorCode::Ok.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tonvista::audio {

using StreamHandle = std::uint32_t;
using SyncHandle = std::uint32_t;
using FxHandle = std::uint32_t;

// The codes shown to the user in the connection error box. Stable numbers:
// never renumber.
enum class ErrorCode : int {
    Ok = 0,
    NotInitialised = 1,     // init() has not succeeded (or free() was called)
    AlreadyInitialised = 2, // init() called twice
    BadHandle = 3,          // 0, freed or ended stream / sync / effect handle
    BadParameter = 4,       // value out of range, unknown option or mode
    NotAvailable = 5,       // the asked-for data does not exist (no such tag)
    NotPlaying = 6,         // the stream is not playing (level)
    NoOutput = 10,          // the audio output cannot be opened
    MissingComponent = 11,  // a GStreamer element or version is missing
    Connect = 20,           // host not found, connection refused or lost
    Timeout = 21,           // no answer or no data within the network time-out
    HttpStatus = 22,        // the server answered with an error status (404...)
    BadScheme = 23,         // not http/https (also after a redirect)
    TooManyRedirects = 24,  // more than 8 redirects
    Playlist = 25,          // a playlist without a usable entry, or nested too deep
    Proxy = 26,             // the proxy cannot be reached or refused the request
    Format = 30,            // the server's data is not a stream we can decode
    Pipeline = 31,          // the media pipeline failed to build or run
    Unknown = 99,
};

// Network and buffering options, read when a stream is created.
enum class ConfigOption {
    FollowPlaylists, // 0 or 1 (default 0): follow .pls/.m3u answers
    PreBuffer,       // 0..100 percent the create call waits for (default 0)
    NetTimeout,      // milliseconds for connect and for silence (default 9000)
};

enum class FilePosition {
    BufferLength = 2, // size of the download buffer in bytes
    Connected = 4,    // non-zero while the connection to the server is open
    Buffered = 5,     // bytes downloaded and not yet consumed by the decoder
};

enum class TagType {
    HttpHeaders = 3, // status line and header lines of an HTTP/1.x answer
    IcyHeaders = 4,  // status line and header lines of an "ICY 200 OK" answer
    Meta = 5,        // the last ICY metadata text, e.g. "StreamTitle='...';"
};

enum class SyncType {
    End = 2,  // the download has ended and the decoder has played out
    Meta = 4, // the ICY metadata text changed
};

enum class ActiveState {
    Stopped = 0, // not started, stopped, ended or freed
    Playing = 1,
    Stalled = 2, // playing but the download buffer ran empty
};

// One band of a parametric equaliser.
struct ParamEqParameters {
    float center = 1000.0f;  // Hz, 80..16000 (kept below half the sample rate)
    float bandwidth = 12.0f; // semitones, 1..36
    float gain = 0.0f;       // dB, -15..15
};

// Called on the download thread: (buffer, length, user).
//  - buffer non-null, length 0: the server's header block while connecting
//    (zero-terminated lines, status line first, ended by an empty line);
//  - buffer non-null, length > 0: a chunk of stream data, metadata removed;
//  - buffer null: the download has ended (also on stop or free); only for a
//    stream that got connected.
using DownloadProc = std::function<void(const char *buffer, std::uint32_t length, void *user)>;

// Called on the download thread for each ICY metadata text that differs from
// the one before: (text, user). It comes in stream order with the download
// procedure's chunks, as the metadata stands in the stream: the audio bytes
// before it have been handed over, those after it have not. Every change
// comes, however fast they follow each other.
using MetaProc = std::function<void(const QByteArray &text, void *user)>;

// Called on an engine thread when the stream's fill (FilePosition::Buffered
// of FilePosition::BufferLength in whole percent, rounded half to even) or
// its connection (FilePosition::Connected) has changed: (fill, connected,
// user). It must not call back into the engine for the same stream.
using BufferProc = std::function<void(int fill, bool connected, void *user)>;

// Called on the engine's event thread: (sync, stream, data, user).
using SyncProc = std::function<void(SyncHandle sync, StreamHandle stream, std::uint32_t data, void *user)>;

class AudioEngine final
{
public:
    AudioEngine();
    ~AudioEngine(); // frees every stream and the output
    AudioEngine(const AudioEngine &) = delete;
    AudioEngine &operator=(const AudioEngine &) = delete;

    // GStreamer's version packed as 0x00MMmmuu (major, minor, micro).
    [[nodiscard]] static std::uint32_t version();

    // What the engine needs and this system lacks: "GStreamer 1.20" when the
    // running GStreamer is older, then each missing element's name
    // (appsrc, decodebin, ...). Empty when everything is there.
    [[nodiscard]] static QStringList missingComponents();

    // Opens the default output (GStreamer's autoaudiosink) and starts the
    // engine's event thread. Fails with NoOutput when no output can be
    // opened (neither a sound server answers nor a sound device opens; the
    // fake sink autoaudiosink falls back to is none), MissingComponent when
    // missingComponents() is not empty, AlreadyInitialised on a second call.
    bool init();

    // Stops and frees every stream, ends the event thread. After it, only
    // init() works again.
    bool free();

    [[nodiscard]] bool isInitialised() const;

    bool setConfig(ConfigOption option, int value);
    [[nodiscard]] int config(ConfigOption option) const;

    // The proxy for streams created afterwards (copied at each create):
    //  - std::nullopt (the default): direct connection, no proxy;
    //  - an empty text: the system's proxy settings (http_proxy, https_proxy,
    //    no_proxy from the environment);
    //  - "[user:pass@]server:port": that HTTP proxy.
    void setProxy(const std::optional<QByteArray> &proxy);
    [[nodiscard]] std::optional<QByteArray> proxy() const;

    // Master output volume 0..1 applied on top of every stream's volume.
    // Remembered across runs in the settings section "Audio"; a first run
    // reports 1. Needs init(): volume() is −1 before it.
    [[nodiscard]] float volume() const;
    bool setVolume(float volume);

    // Connects to url (http or https), follows redirects and, when the
    // option is on, playlists, and returns once the stream's audio flows:
    // the download then runs on its own thread into the download buffer.
    // Blocks for up to the network time-out, one deadline for the whole
    // connect (free() cuts it short). Returns 0 on failure; NoOutput when
    // the output, opened as init() opens it, is no longer there. The stream
    // frees itself when it has ended.
    [[nodiscard]] StreamHandle createStream(const QByteArray &url, DownloadProc proc = {},
                                            void *user = nullptr, MetaProc meta = {});
    // Stops output and download and releases the stream. Waits for the
    // download thread, except when called from it (then it lets it end).
    bool freeStream(StreamHandle stream);

    // Starts output (resumes if already started; never restarts).
    bool play(StreamHandle stream);
    // Stops output and the download for good; the stream is freed (no end
    // sync is raised).
    bool stop(StreamHandle stream);

    // −1 on failure.
    [[nodiscard]] std::int64_t filePosition(StreamHandle stream, FilePosition mode) const;

    // Tells proc of every change of the stream's fill and connection, the
    // first time at once (on the calling thread), instead of being asked.
    // Replaces the stream's earlier watcher; an empty proc ends watching.
    bool watchBuffer(StreamHandle stream, BufferProc proc, void *user = nullptr);

    // A copy of the tag block, or a null QByteArray (isNull()) when the
    // stream has no such tag or the handle is bad. Header blocks hold
    // zero-terminated lines ended by an empty line (two zero bytes).
    [[nodiscard]] QByteArray tags(StreamHandle stream, TagType type) const;

    // param is unused for both types (kept for the callers' sake). A meta
    // sync runs once for changes that come faster than it runs: the meta
    // tag then holds the newest text.
    SyncHandle setSync(StreamHandle stream, SyncType type, std::uint64_t param, SyncProc proc,
                       void *user = nullptr);

    // The stream's own volume 0..1 (1 when created).
    bool setStreamVolume(StreamHandle stream, float volume);
    [[nodiscard]] std::optional<float> streamVolume(StreamHandle stream) const;

    [[nodiscard]] ActiveState isActive(StreamHandle stream) const;

    // Peak of the 20 ms of the stream being heard now, before the stream's
    // and the master volume (the equaliser's bands are in it): left in the
    // low and right in the high 16 bits, each 0..32768 (mono: both the
    // same); 0 before the first sound and once everything decoded has been
    // heard (the buffer ran dry). −1 on failure (bad handle, not playing).
    [[nodiscard]] std::int64_t level(StreamHandle stream) const;

    // Adds a parametric-equaliser band (peaking filter) to the stream,
    // at most 8 per stream. Starts as ParamEqParameters{} (0 dB). Gains
    // above +12 dB are played as +12 dB.
    [[nodiscard]] FxHandle addParamEq(StreamHandle stream);
    bool fxGetParameters(FxHandle fx, ParamEqParameters &params) const;
    bool fxSetParameters(FxHandle fx, const ParamEqParameters &params);

    // The last failure of the calling thread (see README.md for the codes).
    [[nodiscard]] static ErrorCode lastError();
    // What the libraries said of the calling thread's last failed
    // createStream() (libcurl's words, the server's status line), for a log.
    [[nodiscard]] static QString lastErrorDetail();
    [[nodiscard]] static int lastErrorCode() { return static_cast<int>(lastError()); }

private:
    class Private;
    std::unique_ptr<Private> d;
};

// Bandwidth of a peaking filter: semitones (centred on a logarithmic scale)
// to Hz at the given centre.
[[nodiscard]] double semitonesToHz(double centerHz, double semitones);

} // namespace tonvista::audio
