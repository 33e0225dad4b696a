#include "player/playback.h"

#include "platform/shell/messagebox.h"
#include "platform/shell/shell.h"
#include "player/ansitext.h"
#include "platform/controls/mybutton.h"
#include "player/database.h"
#include "player/frmnetradio.h"
#include "player/recording.h"
#include "player/stationinfo.h"
#include "player/volume.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <cmath>
#include <future>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace tonvista {

namespace {

PlaybackEngine *g_instance = nullptr;

const QColor CaptionGrey(0xE0, 0xE0, 0xE0);

// How long shut-down lets a connect thread finish before leaving it behind.
constexpr auto ShutDownGrace = std::chrono::seconds(2);

// Percentage of the download buffer that holds data, rounded half to even;
// the error value -1 of both positions gives 100.
int bufferFill(std::int64_t buffered, std::int64_t length)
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

    // Guards the title that waits for the window thread. A flood of titles
    // keeps one post in flight, which shows the newest.
    std::mutex titleLock;
    std::optional<std::pair<audio::StreamHandle, QString>> pendingTitle;

    // Runs fn on the window thread, in the order posted; dropped once the
    // engine has shut down (then fn is destroyed unrun).
    void post(std::function<void(PlaybackEngine &)> fn)
    {
        std::lock_guard lock(mailboxLock);
        if (!engine)
            return;
        PlaybackEngine *target = engine;
        QMetaObject::invokeMethod(
            target, [target, fn = std::move(fn)] { fn(*target); }, Qt::QueuedConnection);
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
// Threads: the connect and test workers, the download procedure and the syncs.
// None of them touches a widget; every change goes through post().

void PlaybackEngine::onStreamDownload(const std::weak_ptr<Shared> &weak, const char *buffer,
                                      std::uint32_t length)
{
    if (buffer && length == 0) {
        // The server's header block while connecting: its status line.
        if (auto shared = weak.lock()) {
            const QString statusLine = firstHeaderLine(buffer);
            shared->post([statusLine](PlaybackEngine &e) { e.showHeaderStatus(statusLine); });
        }
        return;
    }
    recordStreamChunk(buffer, length);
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
        std::lock_guard lock(shared->titleLock);
        const bool posted = shared->pendingTitle.has_value();
        shared->pendingTitle.emplace(stream, std::move(*title));
        if (posted)
            return;
    }
    shared->post([](PlaybackEngine &e) {
        std::optional<std::pair<audio::StreamHandle, QString>> newest;
        {
            std::lock_guard lock(e.d->titleLock);
            newest.swap(e.d->pendingTitle);
        }
        if (newest)
            e.showTitle(newest->first, newest->second);
    });
}

void PlaybackEngine::onStreamMeta(const QByteArray &text)
{
    // In stream order with the chunks: the recording splits where it stands.
    if (std::optional<QString> title = parseStreamTitle(AnsiPtrToString(text)))
        recordTitle(*title);
}

void PlaybackEngine::onStreamEndSync(const std::weak_ptr<Shared> &weak, audio::StreamHandle stream)
{
    if (auto shared = weak.lock())
        shared->post([stream](PlaybackEngine &e) { e.streamEnded(stream); });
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
    shared->streamHandle.store(stream);

    if (stream) {
        shared->post([stream](PlaybackEngine &e) { e.streamOpened(stream); });
    } else {
        shared->post([](PlaybackEngine &e) { e.connectFailed(); });
        // The worker counts as running until the box is closed; a post that
        // is dropped at shut-down breaks the promise and lets it go on.
        auto closed = std::make_shared<std::promise<void>>();
        std::future<void> boxClosed = closed->get_future();
        shared->post([closed, errorCode](PlaybackEngine &e) {
            e.ShowStreamError(
                u"Momentan kann keine Verbindung mit diesem Sender aufgebaut werden!"_s, errorCode);
            closed->set_value();
        });
        closed.reset();
        try {
            boxClosed.get();
        } catch (const std::future_error &) {
        }
        shared->post([](PlaybackEngine &e) { e.connectFailedBoxClosed(); });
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

PlaybackEngine::PlaybackEngine(frmNetRadio *window, QObject *parent)
    : QObject(parent), m_window(window), d(std::make_shared<Shared>())
{
    d->engine = this;
    g_instance = this;
    std::weak_ptr<Shared> weak = d;
    Recording::instance().setFailureHandler([weak](const Recording::FailureReport &report) {
        if (auto shared = weak.lock())
            shared->post([report](PlaybackEngine &e) { e.recordingStopped(report); });
    });
}

PlaybackEngine::~PlaybackEngine()
{
    Recording::instance().setFailureHandler({});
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

void PlaybackEngine::beep()
{
    shell::beep();
    Q_EMIT busyBeep();
}

// ---------------------------------------------------------------------------
// Window thread.

void PlaybackEngine::RadioPlay(const QString &url, int &listIndex, const QVariant &channelVolume)
{
    Q_UNUSED(listIndex) // handed to the connect thread, which has no use for it

    setKnob2Value(50);
    setEnabled(u"btnStop", false);
    setEnabled(u"MyButton2", false);

    const bool hasValue = channelVolume.isValid() && !channelVolume.isNull()
        && !(channelVolume.typeId() == QMetaType::QString && channelVolume.toString().isEmpty());
    if (hasValue) {
        bool ok = false;
        const double value = channelVolume.toDouble(&ok);
        if (ok && std::isfinite(value) && value >= -32768.5 && value < 32767.5)
            setKnob2Value(int(std::nearbyint(value)));
    }
    setText(u"lblVolChan", QString::number(knob2Value()) + u" %"_s);

    if (d->connectBusy.load()) {
        beep();
        return;
    }

    if (auto *proxy = control<QWidget>(u"txtProxy"))
        m_proxyBuffer = proxyBytes(proxy->property("text").toString());
    applyProxyOption();

    m_connectWorker.reset(); // its busy mark is clear: it has finished
    d->connectBusy.store(true);
    auto worker = std::make_unique<Worker>();
    worker->thread = std::thread(connectThreadProc, d, encodedUrl(url), worker->finished);
    m_connectWorker = std::move(worker);
}

void PlaybackEngine::PlaySelectedStation()
{
    auto *list = control<QAbstractItemView>(u"ListView1");
    if (!list || !list->model() || list->model()->rowCount() == 0)
        return;
    setTimer(u"tmrProgress", false);
    if (auto *bar = control<QProgressBar>(u"ProgressBar1"))
        bar->setValue(0);
    setEnabled(u"btnRecord", true);
    setEnabled(u"Command1", true);

    const StationForPlay station = currentStation();
    int listIndex = -1;
    if (QItemSelectionModel *selection = list->selectionModel()) {
        const QModelIndexList rows = selection->selectedRows();
        listIndex = rows.isEmpty() ? selection->currentIndex().row() : rows.first().row();
    }
    RadioPlay(station.url, listIndex, station.channelVolume);

    m_playedStationNr = QString::number(station.nr);
    if (auto *chart = control<QTimer>(u"tmrChart")) {
        chart->stop();
        chart->start();
    }
    if (auto *web = control<MyButton>(u"btnWeb"))
        web->setTag(station.link);
    setTimer(u"tmrProgress", true);
    for (int i = 1; i <= 6; ++i) {
        auto *preset = control<MyButton>(u"btnMemo(%1)"_s.arg(i));
        if (!preset)
            continue;
        preset->setTogglevalue(false);
        const QColor white(0xFF, 0xFF, 0xFF);
        preset->setForecolor(white);
        preset->setForecolorover(white);
        preset->setForecolorfocus(white);
        preset->setForecolordown(white);
        preset->setForecolordisabled(white);
    }
    setText(u"lblOrt", station.city);
    showStationInfo(station);
    SetPlaybackButtons(false);
}

void PlaybackEngine::StopPlayback()
{
    d->audio->stop(d->streamHandle.load());
    SetPlaybackButtons(true);
}

void PlaybackEngine::SetPlaybackButtons(bool stopped)
{
    if (auto *stop = control<QWidget>(u"btnStop"))
        stop->setVisible(!stopped);
    if (auto *play = control<QWidget>(u"MyButton2"))
        play->setVisible(stopped);
    if (stopped)
        clearRecordRequest();
    auto *record = control<QAbstractButton>(u"btnRecord");
    if (record) {
        record->setToolTip(u"Aufnahme starten"_s);
        record->setEnabled(!stopped);
    }
    if (stopped)
        setTimer(u"tmrRecord", false);
    setCaptionLook(control<QLabel>(u"Label4"), CaptionGrey, 8);
    if (stopped && record)
        record->setChecked(false);
}

void PlaybackEngine::StartBufferedStream()
{
    const audio::StreamHandle stream = d->streamHandle.load();
    const int fill = bufferFill(d->audio->filePosition(stream, audio::FilePosition::Buffered),
                                d->audio->filePosition(stream, audio::FilePosition::BufferLength));
    if (d->audio->filePosition(stream, audio::FilePosition::Connected) != 0 && fill <= 65) {
        setText(u"lblName", u"puffern... "_s + QString::number(fill) + u"%"_s);
        return;
    }
    setTimer(u"tmrNetRadio", false);

    QByteArray headers = d->audio->tags(stream, audio::TagType::IcyHeaders);
    if (headers.isNull())
        headers = d->audio->tags(stream, audio::TagType::HttpHeaders);
    if (!headers.isNull()) {
        const StreamHeaderInfo info = parseStreamHeaders(headers);
        if (info.name)
            setText(u"lblName", *info.name);
        if (info.bitRate)
            setText(u"lblBPS", *info.bitRate + u" kbps"_s);
        if (info.genre)
            setText(u"lblGenre", *info.genre);
    }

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
    d->audio->play(stream);
}

void PlaybackEngine::ShowBufferFill()
{
    const audio::StreamHandle stream = d->streamHandle.load();
    const int fill = bufferFill(d->audio->filePosition(stream, audio::FilePosition::Buffered),
                                d->audio->filePosition(stream, audio::FilePosition::BufferLength));
    if (auto *bar = control<QProgressBar>(u"ProgressBar1"))
        bar->setValue(fill);
    setText(u"lblProgress", QString::number(fill) + u"%"_s);
}

void PlaybackEngine::CountPlay()
{
    setTimer(u"tmrChart", false);
    countPlayInDatabase(m_playedStationNr);
}

void PlaybackEngine::ReadStreamTitle()
{
    const audio::StreamHandle stream = d->streamHandle.load();
    if (std::optional<QString> title = readTitle(*d, stream))
        showTitle(stream, *title);
}

void PlaybackEngine::ShowStreamError(const QString &text, int errorCode)
{
    shell::MsgBox(m_window, text + u"\r\n\r\nerror code: "_s + QString::number(errorCode),
                  u"Error"_s, shell::MessageIcon::Warning);
}

bool PlaybackEngine::StartTestThread(const QString &url, TestConnectView view)
{
    if (d->testBusy.load()) {
        beep();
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
    setTimer(u"tmrNetRadio", false);
    setText(u"lblName", u"verbinde..."_s);
    setText(u"lblBPS", QString());
    setText(u"lblSong", QString());
}

void PlaybackEngine::streamOpened(audio::StreamHandle stream)
{
    setEnabled(u"btnStop", true);
    setEnabled(u"MyButton2", true);
    SetPlaybackButtons(false);
    d->audio->setStreamVolume(stream, knobToVolume(knob2Value()));
    for (std::size_t band = 0; band < EqualizerCenters.size(); ++band) {
        const audio::FxHandle fx = d->audio->addParamEq(stream);
        d->equalizerEffects[band].store(fx);
        d->audio->fxSetParameters(fx, {EqualizerCenters[band], EqualizerBandwidth, 0.0f});
    }
    for (std::size_t band = 0; band < BoosterGains.size(); ++band)
        SetEqualizerGain(*this, int(band), d->boosterOn.load() ? BoosterGains[band] : 0);
    setTimer(u"tmrNetRadio", true);
}

void PlaybackEngine::connectFailed()
{
    setText(u"lblName", u"Keine Wiedergabe möglich!"_s);
}

void PlaybackEngine::connectFailedBoxClosed()
{
    setEnabled(u"btnStop", true);
    setEnabled(u"MyButton2", true);
    SetPlaybackButtons(true);
}

void PlaybackEngine::showHeaderStatus(const QString &statusLine)
{
    setText(u"lblBPS", statusLine);
}

void PlaybackEngine::showTitle(audio::StreamHandle stream, const QString &title)
{
    if (stream != d->streamHandle.load())
        return; // a stream that has since been replaced
    setText(u"lblSong", title);
}

void PlaybackEngine::recordingStopped(const Recording::FailureReport &report)
{
    // The recording has switched itself off: the button follows, then the box.
    auto *record = control<MyButton>(u"btnRecord");
    auto *caption = control<QLabel>(u"Label4");
    auto *blink = control<QTimer>(u"tmrRecord");
    if (record && caption && blink) {
        record->setTogglevalue(false);
        ToggleRecording(record, caption, blink);
    }
    shell::MsgBox(m_window, recordingFailureText(report), u"Fehler!"_s,
                  report.failure == Recording::Failure::NoFrames ? shell::MessageIcon::Warning
                                                                 : shell::MessageIcon::Error);
}

void PlaybackEngine::streamEnded(audio::StreamHandle stream)
{
    if (stream != d->streamHandle.load())
        return;
    setText(u"lblName", u"Keine Wiedergabe"_s);
    setText(u"lblBPS", QString());
    setText(u"lblSong", QString());
    SetPlaybackButtons(true);
}

// ---------------------------------------------------------------------------
// The main window's controls.

template <class T>
T *PlaybackEngine::control(QStringView name) const
{
    return m_window ? m_window->ctl<T>(name) : nullptr;
}

void PlaybackEngine::setText(QStringView label, const QString &text) const
{
    if (auto *l = control<QLabel>(label))
        l->setText(text);
}

void PlaybackEngine::setEnabled(QStringView name, bool enabled) const
{
    if (auto *w = control<QWidget>(name))
        w->setEnabled(enabled);
}

void PlaybackEngine::setTimer(QStringView name, bool on) const
{
    auto *timer = control<QTimer>(name);
    if (!timer)
        return;
    if (on)
        timer->start();
    else
        timer->stop();
}

int PlaybackEngine::knob2Value() const
{
    return m_knob2 ? m_knob2->property("Value").toInt() : 50;
}

void PlaybackEngine::setKnob2Value(int value) const
{
    // The knob keeps the value within its range; setting it raises no Scroll.
    if (m_knob2)
        m_knob2->setProperty("Value", QVariant::fromValue(qint16(std::clamp(value, -32768, 32767))));
}

void PlaybackEngine::setKnobs(QWidget *knob1, QWidget *knob2)
{
    m_knob1 = knob1;
    m_knob2 = knob2;
}

void PlaybackEngine::connectWindow()
{
    if (!m_window)
        return;
    if (auto *play = control<QAbstractButton>(u"MyButton2"))
        connect(play, &QAbstractButton::clicked, this, &PlaybackEngine::PlaySelectedStation);
    if (auto *stop = control<QAbstractButton>(u"btnStop"))
        connect(stop, &QAbstractButton::clicked, this, &PlaybackEngine::StopPlayback);
    if (auto *list = control<QAbstractItemView>(u"ListView1"))
        connect(list, &QAbstractItemView::doubleClicked, this, &PlaybackEngine::PlaySelectedStation);
    if (auto *timer = control<QTimer>(u"tmrNetRadio"))
        connect(timer, &QTimer::timeout, this, &PlaybackEngine::StartBufferedStream);
    if (auto *timer = control<QTimer>(u"tmrProgress"))
        connect(timer, &QTimer::timeout, this, &PlaybackEngine::ShowBufferFill);
    if (auto *timer = control<QTimer>(u"tmrChart"))
        connect(timer, &QTimer::timeout, this, &PlaybackEngine::CountPlay);
}

// ---------------------------------------------------------------------------
// Neighbours.

void PlaybackEngine::recordTitle(const QString &title)
{
    Recording::instance().titleRead(title);
}

void PlaybackEngine::recordStreamChunk(const char *buffer, std::uint32_t length)
{
    Recording::instance().onStreamDownload(buffer, length);
}

void PlaybackEngine::clearRecordRequest()
{
    Recording::instance().setRecordRequested(false);
}

void PlaybackEngine::showStationInfo(const StationForPlay &station)
{
    if (!m_window)
        return;
    StationInfoPanel panel;
    panel.imgLand = control<QLabel>(u"imgLand");
    panel.imgSprache = control<QLabel>(u"imgSprache");
    panel.Image1 = control<QLabel>(u"Image1");
    ShowStationInfo(panel, station.country, station.language, station.picture);
}

PlaybackEngine::StationForPlay PlaybackEngine::currentStation() const
{
    const StationRecord &s = CurrentStation;
    return {s.nr, s.SenderUrl, s.SenderLink, QVariant(double(s.Absenkung)), s.Ort, s.Land,
            s.Sprache, s.SenderBild};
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
