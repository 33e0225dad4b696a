#include "player/volume.h"

#include "player/ansitext.h"
#include "platform/controls/mybutton.h"
#include "player/database.h"
#include "player/frmnetradio.h"
#include "player/frmstatus.h"
#include "player/playback.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tonvista {

namespace {

const QColor BoosterOnColour(0x00, 0xFF, 0xFF);  // &HFFFF00
const QColor BoosterOffColour(0xFF, 0xFF, 0xFF); // &HFFFFFF
const QColor MeterColour(0x00, 0x00, 0xFF);      // &HFF0000

} // namespace

int levelBarHeight(std::uint32_t level, int innerHeight, int channelKnobValue)
{
    if (innerHeight <= 0 || channelKnobValue <= 0)
        return 0;
    const double height = double(level) / 32768.0 * innerHeight * channelKnobValue / 44.0;
    return std::clamp(int(std::lround(height)), 0, innerHeight);
}

void SetEqualizerGain(PlaybackEngine &engine, int band, int gain)
{
    const audio::FxHandle fx = engine.equalizerEffect(band);
    audio::ParamEqParameters params;
    if (!engine.audio().fxGetParameters(fx, params))
        return;
    params.gain = float(gain);
    engine.audio().fxSetParameters(fx, params);
}

VolumeControl::VolumeControl(frmNetRadio *window, PlaybackEngine &engine, QObject *parent)
    : QObject(parent), m_window(window), m_engine(engine)
{
}

VolumeControl::~VolumeControl() = default;

template <class T>
T *VolumeControl::control(QStringView name) const
{
    return m_window ? m_window->ctl<T>(name) : nullptr;
}

QWidget *VolumeControl::knob(QStringView name) const
{
    return name == u"Knob1" ? m_engine.knob1() : m_engine.knob2();
}

int VolumeControl::knobValue(QStringView name) const
{
    QWidget *k = knob(name);
    return k ? k->property("Value").toInt() : 0;
}

void VolumeControl::connectWindow()
{
    if (QWidget *k = knob(u"Knob1"))
        connect(k, SIGNAL(Scroll()), this, SLOT(SetMasterVolume()));
    if (QWidget *k = knob(u"Knob2"))
        connect(k, SIGNAL(Scroll()), this, SLOT(SetChannelVolume()));
    if (auto *timer = control<QTimer>(u"Timer1"))
        connect(timer, &QTimer::timeout, this, &VolumeControl::UpdateLevelMeters);
    if (auto *timer = control<QTimer>(u"tmrSavePegel"))
        connect(timer, &QTimer::timeout, this, &VolumeControl::SaveChannelVolume);
    if (auto *button = control<QAbstractButton>(u"Command1"))
        connect(button, &QAbstractButton::clicked, this, &VolumeControl::ToggleBooster);
    if (auto *box = control<QAbstractButton>(u"chkDirectConnect"))
        connect(box, &QAbstractButton::clicked, this, &VolumeControl::ApplyDirectConnection);
}

void VolumeControl::restoreMasterVolume()
{
    if (QWidget *k = knob(u"Knob1")) {
        const double percent = double(m_engine.audio().volume()) * 100.0;
        k->setProperty("Value", QVariant::fromValue(qint16(std::nearbyint(percent))));
    }
}

void VolumeControl::showVolumes()
{
    if (auto *label = control<QLabel>(u"lblVolChan"))
        label->setText(QString::number(knobValue(u"Knob2")) + u" %"_s);
    if (auto *label = control<QLabel>(u"lblVol"))
        label->setText(QString::number(knobValue(u"Knob1")) + u" %"_s);
}

void VolumeControl::restoreBooster(const QString &storedBooster)
{
    if (auto *button = control<QWidget>(u"Command1"))
        button->setProperty("tag", storedBooster);
    ToggleBooster();
}

QString VolumeControl::boosterSetting() const
{
    auto *button = control<QWidget>(u"Command1");
    bool isNumber = false;
    const double tag = button ? button->property("tag").toString().trimmed().toDouble(&isNumber) : 1;
    return (isNumber && tag == 0) ? u"1"_s : u"0"_s;
}

void VolumeControl::SetMasterVolume()
{
    const int value = knobValue(u"Knob1");
    m_engine.audio().setVolume(knobToVolume(value));
    if (auto *label = control<QLabel>(u"lblVol"))
        label->setText(QString::number(value) + u" %"_s);
}

void VolumeControl::SetChannelVolume()
{
    const int value = knobValue(u"Knob2");
    m_engine.audio().setStreamVolume(m_engine.streamHandle(), knobToVolume(value));
    if (auto *label = control<QLabel>(u"lblVolChan"))
        label->setText(QString::number(value) + u" %"_s);
    if (auto *timer = control<QTimer>(u"tmrSavePegel"); timer && !timer->isActive())
        timer->start();
}

void VolumeControl::SaveChannelVolume()
{
    if (auto *timer = control<QTimer>(u"tmrSavePegel"))
        timer->stop();
    storeChannelVolume(knobValue(u"Knob2"));
}

void VolumeControl::UpdateLevelMeters()
{
    const audio::StreamHandle stream = m_engine.streamHandle();
    std::array<int, 2> bars{0, 0};
    if (m_engine.audio().isActive(stream) != audio::ActiveState::Stopped) {
        const std::int64_t level = m_engine.audio().level(stream);
        if (level != -1) {
            const int channel = knobValue(u"Knob2");
            const auto word = std::uint32_t(level);
            for (int i = 0; i < 2; ++i) {
                auto *meter = control<QWidget>(i == 0 ? u"picVUMeter(0)" : u"picVUMeter(1)");
                const int inner = meter ? meter->contentsRect().height() : 0;
                bars[std::size_t(i)] =
                    levelBarHeight(i == 0 ? LowWord(word) : HighWord(word), inner, channel);
            }
        }
    }
    for (int i = 0; i < 2; ++i)
        drawMeter(i, bars[std::size_t(i)]);
}

void VolumeControl::drawMeter(int index, int barHeight)
{
    if (m_bars[std::size_t(index)] == barHeight)
        return; // the persistent image already shows it
    m_bars[std::size_t(index)] = barHeight;
    auto *meter = control<QLabel>(index == 0 ? u"picVUMeter(0)" : u"picVUMeter(1)");
    if (!meter)
        return;
    const QRect inner = meter->contentsRect();
    QPixmap image(inner.size());
    image.fill(Qt::black);
    if (barHeight > 0) {
        const QVariant fore = meter->property("foreColor");
        QPainter painter(&image);
        painter.fillRect(0, inner.height() - barHeight, inner.width(), barHeight,
                         fore.canConvert<QColor>() ? fore.value<QColor>() : MeterColour);
    }
    meter->setPixmap(image);
}

void VolumeControl::ToggleBooster()
{
    auto *button = control<QWidget>(u"Command1");
    const bool wasOff = !button || button->property("tag").toString() != u"0"_s;
    QColor colour;
    if (wasOff) {
        if (button)
            button->setProperty("tag", u"0"_s);
        m_engine.setBoosterOn(true);
        for (std::size_t band = 0; band < BoosterGains.size(); ++band)
            SetEqualizerGain(m_engine, int(band), BoosterGains[band]);
        colour = BoosterOnColour;
    } else {
        button->setProperty("tag", u"1"_s);
        m_engine.setBoosterOn(false);
        for (std::size_t band = 0; band < BoosterGains.size(); ++band)
            SetEqualizerGain(m_engine, int(band), 0);
        colour = BoosterOffColour;
    }
    setBoosterCaptionColour(colour);
}

void VolumeControl::ApplyDirectConnection()
{
    auto *box = control<QAbstractButton>(u"chkDirectConnect");
    m_engine.setDirectConnection(box && box->isChecked());
}

// ---------------------------------------------------------------------------
// Neighbours.

void VolumeControl::storeChannelVolume(int value)
{
    // The row of the station last chosen, which need not be the one playing.
    // A row that cannot be written is left as it is. What is stored is what
    // the next play of that station restores.
    if (writeStationFields(CurrentStation.nr, {{u"Absenkung"_s, QVariant(double(value))}}))
        CurrentStation.Absenkung = float(value);
    frmStatus::showMessage(m_window, u"\nVolume Sender "_s + QString::number(value) + u" % gespeichert"_s,
                           frmStatus::Timer::On, frmStatus::Modality::Modeless);
}

void VolumeControl::setBoosterCaptionColour(const QColor &colour)
{
    auto *button = control<MyButton>(u"Command1");
    if (!button)
        return;
    button->setForecolor(colour);
    button->setForecolorover(colour);
    button->setForecolorfocus(colour);
    button->setForecolordown(colour);
    button->setForecolordisabled(colour);
}

} // namespace tonvista
