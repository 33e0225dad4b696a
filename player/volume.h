#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>

class QWidget;

namespace tonvista {

class PlaybackEngine;
class frmNetRadio;

// The three equaliser bands of every stream: 125 Hz, 1 kHz, 12 kHz, each
// 18 semitones wide.
inline constexpr std::array<float, 3> EqualizerCenters{125.0f, 1000.0f, 12000.0f};
inline constexpr float EqualizerBandwidth = 18.0f;

// The booster's gains in dB for the three bands.
inline constexpr std::array<std::int16_t, 3> BoosterGains{4, -2, 8};

// Height in pixels of a level meter's bar: level (0..32768) of the meter's
// inner height, scaled by the channel knob (44 = full scale fills the
// meter), cut at the top.
[[nodiscard]] int levelBarHeight(std::uint32_t level, int innerHeight, int channelKnobValue);

// Volume from a knob value in percent (0..99 -> 0..0.99).
[[nodiscard]] constexpr float knobToVolume(int knobValue) noexcept
{
    return static_cast<float>(knobValue) / 100.0f;
}

// Sets one band (0..2) of the main stream's equaliser to gain dB, keeping its
// centre and bandwidth. Fails quietly without a stream. Any thread.
void SetEqualizerGain(PlaybackEngine &engine, int band, int gain);

// The volume knobs, the level meters, the booster and the proxy option of
// the main window. Window thread.
class VolumeControl final : public QObject
{
    Q_OBJECT

public:
    VolumeControl(frmNetRadio *window, PlaybackEngine &engine, QObject *parent = nullptr);
    ~VolumeControl() override;

    // Connects the knobs' Scroll, Timer1, tmrSavePegel, the booster button
    // and chkDirectConnect to the handlers below. Call once the knobs are on
    // the window.
    void connectWindow();

    // Start-up: Knob1 from the output volume; then both percentages.
    void restoreMasterVolume();
    void showVolumes();
    // Start-up: Command1's tag := the stored "Booster" value, then one
    // ToggleBooster ("0" leaves the booster off, any other text turns it on).
    void restoreBooster(const QString &storedBooster);
    // What the close step stores as "Booster": "1" while on, else "0".
    [[nodiscard]] QString boosterSetting() const;

    // The bar heights last drawn, left and right, in pixels.
    [[nodiscard]] std::array<int, 2> meterBars() const { return m_bars; }

public Q_SLOTS:
    void SetMasterVolume();   // Knob1's Scroll
    void SetChannelVolume();  // Knob2's Scroll
    void SaveChannelVolume(); // tmrSavePegel
    void UpdateLevelMeters(); // Timer1, every 10 ms
    void ToggleBooster();     // Command1's click
    void ApplyDirectConnection(); // chkDirectConnect's click

private:
    template <class T>
    [[nodiscard]] T *control(QStringView name) const;
    [[nodiscard]] QWidget *knob(QStringView name) const;
    [[nodiscard]] int knobValue(QStringView name) const;
    void drawMeter(int index, int barHeight);

    // The neighbours: the station database, the status popup, the button.
    void storeChannelVolume(int value);
    void setBoosterCaptionColour(const QColor &colour);

    QPointer<frmNetRadio> m_window;
    PlaybackEngine &m_engine;
    std::array<int, 2> m_bars{-1, -1};
};

} // namespace tonvista
