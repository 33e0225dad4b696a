#pragma once

// The main window's side of playback: binds the playback engine, the volume
// control and the recording switch to the window's labels, buttons, knobs,
// timers and meters, and carries out the steps that are the window's (the
// play button, the buffer gauge, the level meters, the boxes).

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

#include <QColor>

#include <array>
#include <cstdint>

class Knob;
class QLabel;
class QProgressBar;
class QTimer;
class QWidget;

namespace tonvista {

class frmNetRadio;
struct MainWindowControls;
class PlaybackEngine;
class RecordingSwitch;
class VolumeControl;
struct StreamHeaders;

class PlaybackWindow final : public QObject
{
    Q_OBJECT

public:
    PlaybackWindow(frmNetRadio *window, PlaybackEngine &engine, VolumeControl &volume,
                   RecordingSwitch &recording, QObject *parent = nullptr);
    ~PlaybackWindow() override;

    // The master and channel knobs the knob host placed on the window. A
    // turn reaches the volume control through the knob's site.
    void setKnobs(Knob *knob1, Knob *knob2);

    // Connects the controls to the engine's calls and the engine's signals
    // to the controls. Call once, after setKnobs().
    void connectWindow();

    // Start-up: Knob1 shows the output volume, then both percentages.
    void restoreVolumes();
    // The booster button keeps its state in its tag ("0" on): its click
    // turns the booster on for any other tag, off for "0".
    void ToggleBooster();
    // Start-up: the tag takes the stored "Booster" value, then one click.
    void restoreBooster(const QString &storedBooster);
    // What the close step stores as "Booster": "1" when the tag reads as 0.
    [[nodiscard]] QString boosterSetting() const;

    // The play button and a double click on a list row: plays CurrentStation.
    void PlaySelectedStation();
    // tmrProgress: the buffer gauge.
    void ShowBufferFill();
    // Timer1, every 10 ms while a stream plays: the level meters.
    void UpdateLevelMeters();
    // The connection error box; returns when the user has closed it.
    void ShowStreamError(const QString &text, int errorCode);

    // The bar heights last drawn, left and right, in pixels.
    [[nodiscard]] std::array<int, 2> meterBars() const { return m_bars; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindEngine();
    void bindVolume();
    void bindRecording();
    void bindControls();

    // The window's controls; none (all null) without a window. The helpers
    // pass over a missing control.
    [[nodiscard]] const MainWindowControls &controls() const;
    static void setText(QLabel *label, const QString &text);
    static void setEnabled(QWidget *control, bool enabled);
    static void setTimer(QTimer *timer, bool on);
    void showHeaders(const StreamHeaders &headers);
    void showPlaybackLook(bool stopped);
    void showBooster(bool on);
    void showConnectFailure(int errorCode, const QString &detail);
    void releaseRecordButton();
    void clearMeters();
    void showBars(const std::array<int, 2> &bars);

    QPointer<frmNetRadio> m_window;
    PlaybackEngine &m_engine;
    VolumeControl &m_volume;
    RecordingSwitch &m_recording;
    QPointer<Knob> m_knob1;
    QPointer<Knob> m_knob2;
    std::array<int, 2> m_bars{-1, -1};
    // What the meters' last tick showed: a tick with the same returns.
    struct MeterInput
    {
        std::uint32_t level = 0;
        bool live = false; // a level could be read
        int channelKnob = 0;
        bool operator==(const MeterInput &) const = default;
    };
    std::optional<MeterInput> m_meterInput;
    // What the 10 ms and 200 ms ticks draw on, found once.
    std::array<QPointer<QLabel>, 2> m_meters;
    QColor m_meterColour;
    QPointer<QProgressBar> m_progressBar;
    QPointer<QLabel> m_progressLabel;
    int m_shownFill = -1;
};

} // namespace tonvista
