#include "engine/volume.h"

#include "engine/database.h"
#include "engine/equalizer.h"
#include "engine/playback.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tonvista {

int levelBarHeight(std::uint32_t level, int innerHeight, int channelKnobValue)
{
    if (innerHeight <= 0 || channelKnobValue <= 0)
        return 0;
    const double height = double(level) / 32768.0 * innerHeight * channelKnobValue / 44.0;
    return std::clamp(int(std::lround(height)), 0, innerHeight);
}

VolumeControl::VolumeControl(PlaybackEngine &engine, QObject *parent) : QObject(parent), m_engine(engine)
{
    m_ownTimer = new QTimer(this);
    m_ownTimer->setInterval(3000);
    setSaveTimer(m_ownTimer);
}

VolumeControl::~VolumeControl() = default;

void VolumeControl::setSaveTimer(QTimer *timer)
{
    if (m_saveTimer)
        disconnect(m_saveTimer, &QTimer::timeout, this, &VolumeControl::SaveChannelVolume);
    m_saveTimer = timer;
    if (m_saveTimer)
        connect(m_saveTimer, &QTimer::timeout, this, &VolumeControl::SaveChannelVolume);
}

QTimer *VolumeControl::saveTimer() const
{
    return m_saveTimer;
}

int VolumeControl::masterVolumePercent() const
{
    return int(std::nearbyint(double(m_engine.audio().volume()) * 100.0));
}

bool VolumeControl::boosterOn() const
{
    return m_engine.boosterOn();
}

std::optional<std::uint32_t> VolumeControl::meterLevel() const
{
    const audio::StreamHandle stream = m_engine.streamHandle();
    if (m_engine.audio().isActive(stream) == audio::ActiveState::Stopped)
        return std::nullopt;
    const std::int64_t level = m_engine.audio().level(stream);
    if (level == -1)
        return std::nullopt;
    return std::uint32_t(level);
}

void VolumeControl::SetMasterVolume(int knobValue)
{
    m_engine.audio().setVolume(knobToVolume(knobValue));
    Q_EMIT masterVolumeShown(knobValue);
}

void VolumeControl::SetChannelVolume(int knobValue)
{
    m_engine.setChannelKnob(knobValue);
    m_engine.audio().setStreamVolume(m_engine.streamHandle(), knobToVolume(knobValue));
    Q_EMIT channelVolumeShown(knobValue);
    // A running timer is not restarted: the value stored is the one three
    // seconds after the first turn of a series.
    if (m_saveTimer && !m_saveTimer->isActive())
        m_saveTimer->start();
}

void VolumeControl::SaveChannelVolume()
{
    if (m_saveTimer)
        m_saveTimer->stop();
    const int value = m_engine.channelKnob();
    // The row of the station last chosen, which need not be the one playing.
    // A row that cannot be written is left as it is. What is stored is what
    // the next play of that station restores.
    if (writeStationFields(CurrentStation.nr, {{u"Absenkung"_s, QVariant(double(value))}}))
        CurrentStation.Absenkung = float(value);
    Q_EMIT channelVolumeStored(value);
}

void VolumeControl::ToggleBooster()
{
    setBoosterOn(!m_engine.boosterOn());
}

void VolumeControl::setBoosterOn(bool on)
{
    m_engine.setBoosterOn(on);
    for (std::size_t band = 0; band < BoosterGains.size(); ++band)
        m_engine.SetEqualizerGain(int(band), on ? BoosterGains[band] : 0);
    Q_EMIT boosterChanged(on);
}

void VolumeControl::ApplyDirectConnection(bool ticked)
{
    m_engine.setDirectConnection(ticked);
}

} // namespace tonvista
