#pragma once

#include "platform/audio/audioengine.h"
#include "engine/streamheaders.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tonvista {

// A start-up step of the audio side that failed: the program shows the
// message (error icon) and ends.
struct AudioStartFailure {
    QString text;
    QString title;
};

// What the add-station dialog lets the test connect thread do to it. Every
// function runs on the window thread, and only while owner lives.
struct TestConnectView {
    QPointer<QObject> owner;
    std::function<void()> stopTimer;        // the dialog's tmrNetRadio off
    std::function<void()> showConnecting;   // lblStatus "verbinde..."
    std::function<void()> startTimer;       // the dialog's tmrNetRadio on
    std::function<void()> showNoConnection; // lblStatus red, "Keine Verbindung!"
};

// The playback engine: plays the chosen station's stream. It lives on the
// window thread and knows no control: it tells what happens through its
// signals, in the order of the steps, and the window shows it; what it needs
// of the window (the channel knob, the proxy text, the closing of the error
// box) comes back through typed calls. Its connect threads and the audio
// engine's callbacks post everything to the window thread; results that
// arrive after shutDown() are dropped.
class PlaybackEngine final : public QObject
{
    Q_OBJECT

public:
    explicit PlaybackEngine(QObject *parent = nullptr);
    ~PlaybackEngine() override;

    // The program's one engine, set while one exists (nullptr otherwise).
    [[nodiscard]] static PlaybackEngine *instance();

    // Start-up: checks the audio components, opens the output and sets the
    // network options (playlists followed, no pre-buffer, the proxy buffer,
    // 9000 ms time-out). std::nullopt when all went well.
    [[nodiscard]] std::optional<AudioStartFailure> startAudio();
    // Shut-down: drops what running workers still report, frees the audio
    // engine. Does not wait for a connect beyond a short grace time.
    void shutDown();

    [[nodiscard]] audio::AudioEngine &audio() const;

    // Plays a stream: asks for the channel knob at 50, then at the
    // station's channel volume when it has one, and starts the connect
    // thread, or only beeps while one still runs.
    void RadioPlay(const QString &url, int &listIndex, const QVariant &channelVolume);
    // The stop button: stops the stream and asks for the stopped look.
    void StopPlayback();
    // Asks for the stopped look (true; it also ends recording) or the
    // playing look (false).
    void SetPlaybackButtons(bool stopped);
    // A minute after the last play request: counts the play of
    // playedStationNr() in the catalogue.
    void CountPlay();

    // The add-station dialog's test playback: false (and a beep) while a test
    // thread still runs.
    bool StartTestThread(const QString &url, TestConnectView view);

    // The window's answers. The channel knob's value: after
    // channelKnobRequested() (the knob keeps it within its range) and after
    // each turn.
    void setChannelKnob(int value);
    [[nodiscard]] int channelKnob() const { return m_channelKnob; }
    // The proxy box's text, copied into the proxy buffer at each play.
    void setProxyText(const QString &text);
    // The user has closed the connection error box: the connect thread ends.
    void connectErrorClosed();

    // The download buffer's fill in percent, as the gauge shows it (100 when
    // no stream is there).
    [[nodiscard]] int bufferFill() const;
    // Output runs (from its start until stop, end or the next play).
    [[nodiscard]] bool isPlaying() const { return m_playing; }

    // Shared state the volume side and the dialogs read.
    [[nodiscard]] audio::StreamHandle streamHandle() const;
    [[nodiscard]] audio::StreamHandle testStreamHandle() const;
    [[nodiscard]] bool connectThreadRunning() const;
    [[nodiscard]] bool testThreadRunning() const;
    [[nodiscard]] audio::FxHandle equalizerEffect(int band) const;
    [[nodiscard]] bool boosterOn() const;
    void setBoosterOn(bool on);
    // Sets one band (0..2) of the main stream's equaliser to gain dB, keeping
    // its centre and bandwidth. Fails quietly without a stream.
    void SetEqualizerGain(int band, int gain);

    // The number of the station last started, counted a minute later.
    [[nodiscard]] QString playedStationNr() const { return m_playedStationNr; }
    void setPlayedStationNr(const QString &nr) { m_playedStationNr = nr; }

    // Proxy: the text last copied (at most 100 bytes), and whether streams
    // connect directly instead of through it.
    [[nodiscard]] QByteArray proxyBuffer() const { return m_proxyBuffer; }
    void setDirectConnection(bool direct);

Q_SIGNALS:
    // A play or test request was refused: a worker still runs (a beep).
    void busyBeep();
    // The channel knob is to show value; answer with setChannelKnob().
    void channelKnobRequested(int value);
    // The channel volume's label is to show value.
    void channelVolumeShown(int value);
    // The play and stop buttons are to be enabled or disabled.
    void playControlsEnabled(bool enabled);
    // The playback buttons' look: stopped (play shown, recording off) or playing.
    void playbackLook(bool stopped);
    // A connect begins: "verbinde...", the bit rate and title labels empty.
    void connecting();
    // The server's status line while connecting.
    void serverStatus(const QString &statusLine);
    // The buffer fills (at most 65 % while the server is connected).
    void buffering(int fill);
    // Output starts; the headers are the stream's ICY headers, else its HTTP ones.
    void started(const tonvista::StreamHeaders &headers);
    void titleChanged(const QString &title);
    // The stream could not be opened: "Keine Wiedergabe möglich!" and the
    // error box with the code. The connect thread counts as running until
    // connectErrorClosed(). detail is the libraries' own words, for the log.
    void connectFailed(int errorCode, const QString &detail);
    // The stream ended by itself.
    void ended();
    // Output began or stopped.
    void playingChanged(bool playing);

private:
    struct Shared;
    struct Worker;
    using Finished = std::shared_ptr<std::atomic<bool>>;

    // Worker threads and audio-engine callbacks; they reach the window only
    // through Shared::post().
    static void connectThreadProc(const std::shared_ptr<Shared> &shared, const QByteArray &url,
                                  const Finished &finished);
    static void testConnectThreadProc(const std::shared_ptr<Shared> &shared, const QByteArray &url,
                                      const TestConnectView &view, const Finished &finished);
    static void onStreamDownload(const std::weak_ptr<Shared> &weak, const char *buffer,
                                 std::uint32_t length);
    static void onMetaSync(const std::weak_ptr<Shared> &weak, audio::StreamHandle stream);
    static void onStreamMeta(const QByteArray &text);
    static void onStreamEndSync(const std::weak_ptr<Shared> &weak, audio::StreamHandle stream);
    static void onBufferChanged(const std::weak_ptr<Shared> &weak, audio::StreamHandle stream, int fill,
                                bool connected);
    static std::optional<QString> readTitle(Shared &shared, audio::StreamHandle stream);

    // Window-thread halves of what the workers and callbacks report.
    void connectStarting();
    void streamOpened(audio::StreamHandle stream);
    void connectFailedBoxClosed();
    // The start rule: waits while the server is connected and the buffer is
    // at most 65 % full, else starts output (once).
    void StartBufferedStream(audio::StreamHandle stream, int fill, bool connected);
    void ReadStreamTitle();
    void showTitle(audio::StreamHandle stream, const QString &title);
    void streamEnded(audio::StreamHandle stream);
    void setPlaying(bool playing);

    void applyProxyOption();
    void countPlayInDatabase(const QString &stationNr);

    std::shared_ptr<Shared> d;

    // Window thread only.
    int m_channelKnob = 50;
    bool m_playing = false;
    audio::StreamHandle m_startedStream = 0;
    // The last title told, and of which stream: the start's own read and a
    // change posted just before it may both bring the same title.
    audio::StreamHandle m_titleStream = 0;
    QString m_title;
    QString m_playedStationNr;
    QString m_proxyText;
    QByteArray m_proxyBuffer;
    bool m_directConnection = false;
    std::unique_ptr<Worker> m_connectWorker;
    std::unique_ptr<Worker> m_testWorker;
};

} // namespace tonvista
