#pragma once

#include "platform/audio/audioengine.h"
#include "player/recording.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace tonvista {

class frmNetRadio;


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

// The playback engine of the main window. Lives on the window thread; its
// connect threads and the audio engine's callbacks post every change of a
// window, control or timer back to it. Results that arrive after shutDown()
// are dropped.
class PlaybackEngine final : public QObject
{
    Q_OBJECT

public:
    explicit PlaybackEngine(frmNetRadio *window, QObject *parent = nullptr);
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
    [[nodiscard]] frmNetRadio *window() const { return m_window; }

    // The two knobs the knob host placed on the window: master and channel.
    void setKnobs(QWidget *knob1, QWidget *knob2);
    [[nodiscard]] QWidget *knob1() const { return m_knob1; }
    [[nodiscard]] QWidget *knob2() const { return m_knob2; }

    // Connects the play and stop buttons, the list's double click and the
    // timers tmrNetRadio, tmrProgress and tmrChart to their handlers.
    void connectWindow();

    // Plays a stream: sets Knob2 to the channel volume (50 when it has none),
    // starts the connect thread, or only beeps while one still runs.
    void RadioPlay(const QString &url, int &listIndex, const QVariant &channelVolume);
    // The play button and a double click on a list row: plays CurrentStation.
    void PlaySelectedStation();
    // The stop button.
    void StopPlayback();
    // True: the stopped look (play shown, recording off), false: playing.
    void SetPlaybackButtons(bool stopped);

    // Timer handlers: tmrNetRadio, tmrProgress, tmrChart.
    void StartBufferedStream();
    void ShowBufferFill();
    void CountPlay();

    // Reads the main stream's title into lblSong and the recording state.
    void ReadStreamTitle();

    // The connection error box; returns when the user has closed it.
    void ShowStreamError(const QString &text, int errorCode);

    // The add-station dialog's test playback: false (and a beep) while a test
    // thread still runs.
    bool StartTestThread(const QString &url, TestConnectView view);

    // Shared state the volume side and the dialogs read.
    [[nodiscard]] audio::StreamHandle streamHandle() const;
    [[nodiscard]] audio::StreamHandle testStreamHandle() const;
    [[nodiscard]] bool connectThreadRunning() const;
    [[nodiscard]] bool testThreadRunning() const;
    [[nodiscard]] audio::FxHandle equalizerEffect(int band) const;
    [[nodiscard]] bool boosterOn() const;
    void setBoosterOn(bool on);

    // The number of the station last started, counted a minute later.
    [[nodiscard]] QString playedStationNr() const { return m_playedStationNr; }
    void setPlayedStationNr(const QString &nr) { m_playedStationNr = nr; }

    // Proxy: the text last taken from txtProxy (at most 100 bytes), and
    // whether streams connect directly instead of through it.
    [[nodiscard]] QByteArray proxyBuffer() const { return m_proxyBuffer; }
    void setDirectConnection(bool direct);

Q_SIGNALS:
    // A play or test request was refused with a beep: a worker still runs.
    void busyBeep();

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
    static std::optional<QString> readTitle(Shared &shared, audio::StreamHandle stream);

    // Window-thread halves of what the workers and callbacks report.
    void connectStarting();
    void streamOpened(audio::StreamHandle stream);
    void connectFailed();
    void connectFailedBoxClosed();
    void showHeaderStatus(const QString &statusLine);
    void showTitle(audio::StreamHandle stream, const QString &title);
    void streamEnded(audio::StreamHandle stream);
    void recordingStopped(const Recording::FailureReport &report);

    void applyProxyOption();
    void beep();

    // The main window's controls, found by name.
    template <class T>
    [[nodiscard]] T *control(QStringView name) const;
    void setText(QStringView label, const QString &text) const;
    void setEnabled(QStringView name, bool enabled) const;
    void setTimer(QStringView name, bool on) const;
    [[nodiscard]] int knob2Value() const;
    void setKnob2Value(int value) const;

    // The neighbours this engine calls: the recording, the station database,
    // the station info panel.
    static void recordTitle(const QString &title);
    static void recordStreamChunk(const char *buffer, std::uint32_t length);
    static void clearRecordRequest();
    struct StationForPlay {
        int nr = 0;
        QString url;
        QString link;
        QVariant channelVolume;
        QString city;
        QString country;
        QString language;
        QString picture;
    };
    [[nodiscard]] StationForPlay currentStation() const;
    void showStationInfo(const StationForPlay &station);
    void countPlayInDatabase(const QString &stationNr);

    QPointer<frmNetRadio> m_window;
    QPointer<QWidget> m_knob1;
    QPointer<QWidget> m_knob2;
    std::shared_ptr<Shared> d;

    // Window thread only.
    QString m_playedStationNr;
    QByteArray m_proxyBuffer;
    bool m_directConnection = false;
    std::unique_ptr<Worker> m_connectWorker;
    std::unique_ptr<Worker> m_testWorker;
};

} // namespace tonvista
