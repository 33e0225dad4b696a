#include "engine/playback.h"

#include "engine/ansitext.h"
#include "engine/database.h"
#include "engine/equalizer.h"
#include "engine/recording.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QUrl>

#include <chrono>
#include <cmath>
#include <future>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace tonvista {

namespace {

PlaybackEngine *g_instance = nullptr;

// How long shut-down lets a connect thread finish before leaving it behind.
constexpr auto ShutDownGrace = std::chrono::seconds(2);

// Output starts above this fill while the server is connected.
constexpr int StartFill = 65;

// Percentage of the download buffer that holds data, rounded half to even;
// the error value -1 of both positions gives 100.
int bufferFillOf(std::int64_t buffered, std::int64_t length)
{
    if (length == 0)
        return 0;
    return int(std::nearbyint(double(buffered) * 100.0 / double(length)));
}

// The stream address as the network layer takes it: percent-encoded where a
// stored address holds blanks or non-ASCII characters.
QByteArray encodedUrl(const QString &url)
{
    const QUrl parsed(url, QUrl::TolerantMode);
    return parsed.isValid() ? parsed.toEncoded() : url.toUtf8();
}

// At most 100 bytes, cut between characters.
QByteArray proxyBytes(const QString &text)
{
    QString cut = text.left(100);
    QByteArray bytes = cut.toUtf8();
    while (bytes.size() > 100) {
        cut.chop(1);
        bytes = cut.toUtf8();
    }
    return bytes;
}

} // namespace

// What the engine shares with its workers and the audio engine's callbacks.
// Workers and callbacks hold it (callbacks weakly), so it outlives the engine
// object as long as they run.
struct PlaybackEngine::Shared {
    std::shared_ptr<audio::AudioEngine> audio = std::make_shared<audio::AudioEngine>();

    std::atomic<audio::StreamHandle> streamHandle{0};
    std::atomic<audio::StreamHandle> testStreamHandle{0};
    std::array<std::atomic<audio::FxHandle>, 4> equalizerEffects{};
    std::atomic<bool> boosterOn{false};
    std::atomic<bool> connectBusy{false};
    std::atomic<bool> testBusy{false};

    // Guards engine: cleared at shut-down, after which nothing is posted.
    std::mutex mailboxLock;
    PlaybackEngine *engine = nullptr;

    // Guards the title and the buffer state that wait for the window
    // thread. A flood keeps one post of each in flight, which shows the newest.
    std::mutex pendingLock;
    std::optional<std::pair<audio::StreamHandle, QString>> pendingTitle;
    struct Fill {
        audio::StreamHandle stream;
        int fill;
        bool connected;
    };
    std::optional<Fill> pendingFill;

    // The connect thread waits on it while the error box is open; kept on
    // the window thread.
    std::shared_ptr<std::promise<void>> errorBoxClosed;

    // Runs fn on the window thread, in the order posted; dropped once the
    // engine has shut down (then fn is destroyed unrun).
    void post(std::function<void(PlaybackEngine &)> fn)
    {
        std::lock_guard lock(mailboxLock);
        if (!engine)
            return;
        PlaybackEngine *target = engine;
        QMetaObject::invokeMethod(
            target,
            [target, fn = std::move(fn)] {
                // The call waits for its post to leave the lock: Qt's queue
                // orders them too, but by a lock ThreadSanitizer cannot see
                // (Qt is not built with it), so it took every value the
                // call carries for a race.
                { const std::lock_guard posted(target->d->mailboxLock); }
                fn(*target);
            },
            Qt::QueuedConnection);
    }

    void closeMailbox()
    {
        std::lock_guard lock(mailboxLock);
        engine = nullptr;
    }
};

struct PlaybackEngine::Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);

    ~Worker() { release(std::chrono::milliseconds(0)); }

    // Joins a thread that has finished (or finishes within grace); one that
    // still connects is left to end on its own, holding what it uses.
    void release(std::chrono::milliseconds grace)
    {
        if (!thread.joinable())
            return;
        const auto deadline = std::chrono::steady_clock::now() + grace;
        while (!finished->load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (finished->load())
            thread.join();
        else
            thread.detach();
    }
};

// ---------------------------------------------------------------------------
// Threads: the connect and test workers, the download procedure, the buffer
// watcher and the syncs. None of them touches the window; every change goes
// through post().

void PlaybackEngine::onStreamDownload(const std::weak_ptr<Shared> &weak, const char *buffer,
                                      std::uint32_t length)
{
    if (buffer && length == 0) {
        // The server's header block while connecting: its status line.
        if (auto shared = weak.lock()) {
            const QString statusLine = firstHeaderLine(buffer);
            shared->post([statusLine](PlaybackEngine &e) { Q_EMIT e.serverStatus(statusLine); });
        }
        return;
    }
    Recording::instance().onStreamDownload(buffer, length);
}

void PlaybackEngine::onStreamMeta(const QByteArray &text)
{
    // In stream order with the chunks: the recording splits where it stands.
    if (std::optional<QString> title = parseStreamTitle(AnsiPtrToString(text)))
        Recording::instance().titleRead(*title);
}

void PlaybackEngine::onMetaSync(const std::weak_ptr<Shared> &weak, audio::StreamHandle stream)
{
    auto shared = weak.lock();
    if (!shared)
        return;
    std::optional<QString> title = readTitle(*shared, stream);
    if (!title)
        return;
    {
        std::lock_guard lock(shared->pendingLock);
        const bool posted = shared->pendingTitle.has_value();
        shared->pendingTitle.emplace(stream, std::move(*title));
        if (posted)
            return;
    }
    shared->post([](PlaybackEngine &e) {
        std::optional<std::pair<audio::StreamHandle, QString>> newest;
        {
            std::lock_guard lock(e.d->pendingLock);
            newest.swap(e.d->pendingTitle);
        }
        if (newest)
            e.showTitle(newest->first, newest->second);
    });
}

void PlaybackEngine::onStreamEndSync(const std::weak_ptr<Shared> &weak, audio::StreamHandle stream)
{
    if (auto shared = weak.lock())
        shared->post([stream](PlaybackEngine &e) { e.streamEnded(stream); });
}

void PlaybackEngine::onBufferChanged(const std::weak_ptr<Shared> &weak, audio::StreamHandle stream,
                                     int fill, bool connected)
{
    auto shared = weak.lock();
    if (!shared)
        return;
    {
        std::lock_guard lock(shared->pendingLock);
        const bool posted = shared->pendingFill.has_value();
        shared->pendingFill = Shared::Fill{stream, fill, connected};
        if (posted)
            return;
    }
    shared->post([](PlaybackEngine &e) {
        std::optional<Shared::Fill> newest;
        {
            std::lock_guard lock(e.d->pendingLock);
            newest.swap(e.d->pendingFill);
        }
        if (newest)
            e.StartBufferedStream(newest->stream, newest->fill, newest->connected);
    });
}

std::optional<QString> PlaybackEngine::readTitle(Shared &shared, audio::StreamHandle stream)
{
    const QByteArray meta = shared.audio->tags(stream, audio::TagType::Meta);
    if (meta.isNull())
        return std::nullopt;
    return parseStreamTitle(AnsiPtrToString(meta));
}

void PlaybackEngine::connectThreadProc(const std::shared_ptr<Shared> &shared, const QByteArray &url,
                                       const Finished &finished)
{
    shared->post([](PlaybackEngine &e) { e.connectStarting(); });
    shared->audio->freeStream(shared->streamHandle.load());

    std::weak_ptr<Shared> weak = shared;
    const audio::StreamHandle stream = shared->audio->createStream(
        url,
        [weak](const char *buffer, std::uint32_t length, void *) {
            onStreamDownload(weak, buffer, length);
        },
        nullptr, [](const QByteArray &text, void *) { onStreamMeta(text); });
    const int errorCode = audio::AudioEngine::lastErrorCode();
    const QString detail = audio::AudioEngine::lastErrorDetail();
    shared->streamHandle.store(stream);

    if (stream) {
        shared->post([stream](PlaybackEngine &e) { e.streamOpened(stream); });
    } else {
        // The worker counts as running until the box is closed; a post that
        // is dropped at shut-down breaks the promise and lets it go on.
        auto closed = std::make_shared<std::promise<void>>();
        std::future<void> boxClosed = closed->get_future();
        shared->post([closed, errorCode, detail](PlaybackEngine &e) {
            e.d->errorBoxClosed = closed;
            if (e.isSignalConnected(QMetaMethod::fromSignal(&PlaybackEngine::connectFailed)))
                Q_EMIT e.connectFailed(errorCode, detail);
            else
                e.connectErrorClosed();
        });
        closed.reset();
        try {
            boxClosed.get();
            // The window thread has ended the connect as the box closed.
            finished->store(true);
            return;
        } catch (const std::future_error &) {
        }
    }
    shared->connectBusy.store(false);
    finished->store(true);
}

void PlaybackEngine::testConnectThreadProc(const std::shared_ptr<Shared> &shared,
                                           const QByteArray &url, const TestConnectView &view,
                                           const Finished &finished)
{
    auto call = [&shared, &view](std::function<void()> TestConnectView::*member) {
        QPointer<QObject> owner = view.owner;
        std::function<void()> fn = view.*member;
        shared->post([owner, fn](PlaybackEngine &) {
            if (owner && fn)
                fn();
        });
    };
    call(&TestConnectView::stopTimer);
    shared->audio->freeStream(shared->testStreamHandle.load());
    call(&TestConnectView::showConnecting);
    const audio::StreamHandle stream = shared->audio->createStream(url);
    shared->testStreamHandle.store(stream);
    if (stream) {
        shared->audio->setStreamVolume(stream, 1.0f);
        call(&TestConnectView::startTimer);
    } else {
        call(&TestConnectView::showNoConnection);
    }
    shared->testBusy.store(false);
    finished->store(true);
}

PlaybackEngine::PlaybackEngine(QObject *parent) : QObject(parent), d(std::make_shared<Shared>())
{
    qRegisterMetaType<StreamHeaders>();
    d->engine = this;
    g_instance = this;
}

PlaybackEngine::~PlaybackEngine()
{
    shutDown();
    if (g_instance == this)
        g_instance = nullptr;
}

PlaybackEngine *PlaybackEngine::instance()
{
    return g_instance;
}

audio::AudioEngine &PlaybackEngine::audio() const
{
    return *d->audio;
}

std::optional<AudioStartFailure> PlaybackEngine::startAudio()
{
    const QStringList missing = audio::AudioEngine::missingComponents();
    if (!missing.isEmpty()) {
        // The library's version sentence, naming what this system lacks: the
        // GStreamer version, or the elements the engine cannot do without.
        const QString &first = missing.first();
        if (first.startsWith(u"GStreamer "_s))
            return AudioStartFailure{u"Datei 'GStreamer' Version %1 fehlt!"_s.arg(first.mid(10)),
                                     u"Tonvista"_s};
        return AudioStartFailure{u"Datei '%1' fehlt!"_s.arg(missing.join(u"', '"_s)), u"Tonvista"_s};
    }
    if (!d->audio->init())
        return AudioStartFailure{u"Es wurde keine kompatible Soundkarte gefunden!"_s, u"Fehler!"_s};
    d->audio->setConfig(audio::ConfigOption::FollowPlaylists, 1);
    d->audio->setConfig(audio::ConfigOption::PreBuffer, 0);
    applyProxyOption();
    d->audio->setConfig(audio::ConfigOption::NetTimeout, 9000);
    return std::nullopt;
}

void PlaybackEngine::shutDown()
{
    d->closeMailbox();
    d->errorBoxClosed.reset(); // a connect thread waiting on the box goes on
    if (d->audio->isInitialised())
        d->audio->free();
    for (auto *worker : {&m_connectWorker, &m_testWorker}) {
        if (*worker) {
            (*worker)->release(std::chrono::duration_cast<std::chrono::milliseconds>(ShutDownGrace));
            worker->reset();
        }
    }
}

audio::StreamHandle PlaybackEngine::streamHandle() const { return d->streamHandle.load(); }
audio::StreamHandle PlaybackEngine::testStreamHandle() const { return d->testStreamHandle.load(); }
bool PlaybackEngine::connectThreadRunning() const { return d->connectBusy.load(); }
bool PlaybackEngine::testThreadRunning() const { return d->testBusy.load(); }
bool PlaybackEngine::boosterOn() const { return d->boosterOn.load(); }
void PlaybackEngine::setBoosterOn(bool on) { d->boosterOn.store(on); }

audio::FxHandle PlaybackEngine::equalizerEffect(int band) const
{
    if (band < 0 || band >= int(d->equalizerEffects.size()))
        return 0;
    return d->equalizerEffects[std::size_t(band)].load();
}

void PlaybackEngine::SetEqualizerGain(int band, int gain)
{
    audio::ParamEqParameters params;
    const audio::FxHandle fx = equalizerEffect(band);
    if (!d->audio->fxGetParameters(fx, params))
        return;
    params.gain = float(gain);
    d->audio->fxSetParameters(fx, params);
}

void PlaybackEngine::setDirectConnection(bool direct)
{
    m_directConnection = direct;
    applyProxyOption();
}

void PlaybackEngine::applyProxyOption()
{
    if (m_directConnection)
        d->audio->setProxy(std::nullopt);
    else
        d->audio->setProxy(m_proxyBuffer);
}

void PlaybackEngine::setChannelKnob(int value)
{
    m_channelKnob = value;
}

void PlaybackEngine::setProxyText(const QString &text)
{
    m_proxyText = text;
}

void PlaybackEngine::connectErrorClosed()
{
    std::shared_ptr<std::promise<void>> closed = std::exchange(d->errorBoxClosed, nullptr);
    if (!closed)
        return;
    // The connect ends here, not when its thread next runs: a play pressed
    // the moment the box has closed connects anew instead of beeping.
    d->connectBusy.store(false);
    closed->set_value();
    connectFailedBoxClosed();
}

int PlaybackEngine::bufferFill() const
{
    const audio::StreamHandle stream = d->streamHandle.load();
    return bufferFillOf(d->audio->filePosition(stream, audio::FilePosition::Buffered),
                        d->audio->filePosition(stream, audio::FilePosition::BufferLength));
}

// ---------------------------------------------------------------------------
// Window thread.

void PlaybackEngine::RadioPlay(const QString &url, int &listIndex, const QVariant &channelVolume)
{
    Q_UNUSED(listIndex) // handed to the connect thread, which has no use for it

    m_channelKnob = 50;
    Q_EMIT channelKnobRequested(50);
    Q_EMIT playControlsEnabled(false);

    const bool hasValue = channelVolume.isValid() && !channelVolume.isNull()
        && !(channelVolume.typeId() == QMetaType::QString && channelVolume.toString().isEmpty());
    if (hasValue) {
        bool ok = false;
        const double value = channelVolume.toDouble(&ok);
        if (ok && std::isfinite(value) && value >= -32768.5 && value < 32767.5) {
            m_channelKnob = int(std::nearbyint(value));
            Q_EMIT channelKnobRequested(m_channelKnob);
        }
    }
    Q_EMIT channelVolumeShown(m_channelKnob);

    if (d->connectBusy.load()) {
        Q_EMIT busyBeep();
        return;
    }

    m_proxyBuffer = proxyBytes(m_proxyText);
    applyProxyOption();

    m_connectWorker.reset(); // its busy mark is clear: it has finished
    d->connectBusy.store(true);
    auto worker = std::make_unique<Worker>();
    worker->thread = std::thread(connectThreadProc, d, encodedUrl(url), worker->finished);
    m_connectWorker = std::move(worker);
}

void PlaybackEngine::StopPlayback()
{
    // What the stopped stream still had on its way changes nothing.
    m_startedStream = d->streamHandle.load();
    d->audio->stop(m_startedStream);
    setPlaying(false);
    SetPlaybackButtons(true);
}

void PlaybackEngine::SetPlaybackButtons(bool stopped)
{
    if (stopped)
        Recording::instance().setRecordRequested(false);
    Q_EMIT playbackLook(stopped);
}

void PlaybackEngine::CountPlay()
{
    countPlayInDatabase(m_playedStationNr);
}

bool PlaybackEngine::StartTestThread(const QString &url, TestConnectView view)
{
    if (d->testBusy.load()) {
        Q_EMIT busyBeep();
        return false;
    }
    m_testWorker.reset();
    d->testBusy.store(true);
    auto worker = std::make_unique<Worker>();
    worker->thread = std::thread(testConnectThreadProc, d, encodedUrl(url), std::move(view),
                                 worker->finished);
    m_testWorker = std::move(worker);
    return true;
}

// What the workers and callbacks report, carried out here in order.

void PlaybackEngine::connectStarting()
{
    m_startedStream = 0;
    setPlaying(false);
    Q_EMIT connecting();
}

void PlaybackEngine::streamOpened(audio::StreamHandle stream)
{
    Q_EMIT playControlsEnabled(true);
    SetPlaybackButtons(false);
    d->audio->setStreamVolume(stream, knobToVolume(m_channelKnob));
    for (std::size_t band = 0; band < EqualizerCenters.size(); ++band) {
        const audio::FxHandle fx = d->audio->addParamEq(stream);
        d->equalizerEffects[band].store(fx);
        d->audio->fxSetParameters(fx, {EqualizerCenters[band], EqualizerBandwidth, 0.0f});
    }
    for (std::size_t band = 0; band < BoosterGains.size(); ++band)
        SetEqualizerGain(int(band), d->boosterOn.load() ? BoosterGains[band] : 0);
    // The engine tells each change of the buffer, the first one at once.
    std::weak_ptr<Shared> weak = d;
    d->audio->watchBuffer(stream, [weak, stream](int fill, bool connected, void *) {
        onBufferChanged(weak, stream, fill, connected);
    });
}

void PlaybackEngine::connectFailedBoxClosed()
{
    Q_EMIT playControlsEnabled(true);
    SetPlaybackButtons(true);
}

void PlaybackEngine::StartBufferedStream(audio::StreamHandle stream, int fill, bool connected)
{
    if (stream != d->streamHandle.load() || stream == m_startedStream)
        return; // a stream that has since been replaced, or has started
    if (connected && fill <= StartFill) {
        Q_EMIT buffering(fill);
        return;
    }
    m_startedStream = stream;
    d->audio->watchBuffer(stream, {});

    QByteArray block = d->audio->tags(stream, audio::TagType::IcyHeaders);
    if (block.isNull())
        block = d->audio->tags(stream, audio::TagType::HttpHeaders);
    Q_EMIT started(StreamHeaders::fromBlock(block));

    ReadStreamTitle();

    std::weak_ptr<Shared> weak = d;
    d->audio->setSync(stream, audio::SyncType::Meta, 0,
                      [weak](audio::SyncHandle, audio::StreamHandle s, std::uint32_t, void *) {
                          onMetaSync(weak, s);
                      });
    d->audio->setSync(stream, audio::SyncType::End, 0,
                      [weak](audio::SyncHandle, audio::StreamHandle s, std::uint32_t, void *) {
                          onStreamEndSync(weak, s);
                      });
    if (d->audio->play(stream))
        setPlaying(true);
}

void PlaybackEngine::ReadStreamTitle()
{
    const audio::StreamHandle stream = d->streamHandle.load();
    if (std::optional<QString> title = readTitle(*d, stream))
        showTitle(stream, *title);
}

void PlaybackEngine::showTitle(audio::StreamHandle stream, const QString &title)
{
    if (stream != d->streamHandle.load())
        return; // a stream that has since been replaced
    if (stream == m_titleStream && title == m_title)
        return;
    m_titleStream = stream;
    m_title = title;
    Q_EMIT titleChanged(title);
}

void PlaybackEngine::streamEnded(audio::StreamHandle stream)
{
    if (stream != d->streamHandle.load())
        return;
    setPlaying(false);
    Q_EMIT ended();
    SetPlaybackButtons(true);
}

void PlaybackEngine::setPlaying(bool playing)
{
    if (m_playing == playing)
        return;
    m_playing = playing;
    Q_EMIT playingChanged(playing);
}

void PlaybackEngine::countPlayInDatabase(const QString &stationNr)
{
    bool isNumber = false;
    const int nr = stationNr.toInt(&isNumber);
    if (!isNumber)
        return;
    // Nothing is reported: a missing row or a held file leaves the count.
    DatabaseAction action(DatabaseWay::Write);
    if (!action.open() || !action.openRecordset(QString::fromUtf16(StationRowQuery), {nr}))
        return;
    db::Recordset &row = action.recordset();
    if (row.isEof() || !row.edit())
        return;
    const QVariant counter = row.value(u"Counter").value_or(QVariant());
    bool ok = true;
    if (!counter.isNull())
        ok = row.setValue(u"Counter", counter.toLongLong() + 1);
    ok = ok && row.setValue(u"zuletzt", GetTimestampText());
    if (ok && row.update())
        action.close();
    else
        row.cancelUpdate();
}

} // namespace tonvista
