#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>

class QTimer;

namespace tonvista {

class PlaybackEngine;

// Height in pixels of a level meter's bar: level (0..32768) of the meter's
// inner height, scaled by the channel knob (44 = full scale fills the
// meter), cut at the top.
[[nodiscard]] int levelBarHeight(std::uint32_t level, int innerHeight, int channelKnobValue);

// The master and channel volumes, the level the meters show, the booster
// and the proxy option. It knows no control: the window hands it the knobs'
// values and the box's state through typed calls and shows what it tells.
// Window thread.
class VolumeControl final : public QObject
{
    Q_OBJECT

public:
    explicit VolumeControl(PlaybackEngine &engine, QObject *parent = nullptr);
    ~VolumeControl() override;

    // The one-shot that stores the channel volume three seconds after the
    // first turn (the window's tmrSavePegel); without one, a timer of its own.
    void setSaveTimer(QTimer *timer);
    [[nodiscard]] QTimer *saveTimer() const;

    // Start-up: the master knob's value, the output volume × 100 rounded.
    [[nodiscard]] int masterVolumePercent() const;
    [[nodiscard]] bool boosterOn() const;

    // The level of what is heard, left in the low and right in the high 16
    // bits; std::nullopt when nothing plays or it cannot be read (the meters
    // are cleared).
    [[nodiscard]] std::optional<std::uint32_t> meterLevel() const;

    void SetMasterVolume(int knobValue);  // Knob1 turned
    void SetChannelVolume(int knobValue); // Knob2 turned
    void SaveChannelVolume();             // the save timer fired
    // The booster on (gains 4, -2, 8 dB) or off (0 dB), now and for the
    // streams to come.
    void setBoosterOn(bool on);
    void ToggleBooster();
    void ApplyDirectConnection(bool ticked); // "Direct connection"

Q_SIGNALS:
    void masterVolumeShown(int value);   // lblVol: value " %"
    void channelVolumeShown(int value);  // lblVolChan: value " %"
    // The channel volume of the current station has been stored: the
    // status popup says so.
    void channelVolumeStored(int value);
    // The booster button's look and tag.
    void boosterChanged(bool on);

private:
    PlaybackEngine &m_engine;
    QPointer<QTimer> m_saveTimer;
    QTimer *m_ownTimer = nullptr;
};

} // namespace tonvista
