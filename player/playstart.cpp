#include "player/playstart.h"

#include "engine/playback.h"
#include "engine/showntext.h"
#include "platform/controls/mybutton.h"
#include "player/frmnetradio.h"
#include "player/stationinfo.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace tonvista {

namespace {

const QColor Highlight(0x00, 0xFF, 0xFF); // &HFFFF00
const QColor Plain(0xFF, 0xFF, 0xFF);

void setCaptionColours(MyButton *b, const QColor &c)
{
    b->setForecolor(c);
    b->setForecolorover(c);
    b->setForecolorfocus(c);
    b->setForecolordown(c);
    b->setForecolordisabled(c);
}

} // namespace

MyButton *presetButton(const frmNetRadio &window, int n)
{
    if (n < 1 || n > PresetButtonCount)
        return nullptr;
    return window.controls().btnMemo[std::size_t(n - 1)];
}

void setPresetHighlight(MyButton *button, bool highlighted)
{
    if (!button)
        return;
    if (!highlighted)
        button->setTogglevalue(false);
    setCaptionColours(button, highlighted ? Highlight : Plain);
}

bool hasPresetHighlight(const MyButton *button)
{
    return button && button->forecolor() == Highlight && button->forecolorover() == Highlight
           && button->forecolorfocus() == Highlight && button->forecolordown() == Highlight
           && button->forecolordisabled() == Highlight;
}

PlayStart::PlayStart(frmNetRadio &window, PlaybackEngine &engine)
    : m_window(window)
    , m_engine(engine)
{
}

void PlayStart::stopBufferGauge() const
{
    if (auto *timer = m_window.controls().tmrProgress)
        timer->stop();
    if (auto *bar = m_window.controls().ProgressBar1)
        bar->setValue(0);
}

void PlayStart::startBufferGauge() const
{
    if (auto *timer = m_window.controls().tmrProgress)
        timer->start();
}

void PlayStart::radioPlay(const QString &url, int listIndex, const QVariant &channelVolume,
                          const QString &playedNr) const
{
    m_engine.RadioPlay(url, listIndex, channelVolume);
    m_engine.setPlayedStationNr(playedNr);
}

void PlayStart::restartPlayCount() const
{
    if (auto *chart = m_window.controls().tmrChart) {
        chart->stop();
        chart->start();
    }
}

void PlayStart::showStationLink(const QString &link) const
{
    if (auto *web = m_window.controls().btnWeb)
        web->setTag(link);
}

void PlayStart::showStationCity(const QString &city) const
{
    if (auto *ort = m_window.controls().lblOrt)
        ort->setText(shownText(city));
}

void PlayStart::showStationInfo(const QString &country, const QString &language, const QString &picture) const
{
    ShowStationInfo({m_window.controls().imgLand, m_window.controls().imgSprache,
                     m_window.controls().Image1},
                    country, language, picture);
}

void PlayStart::releasePresets(int except) const
{
    for (int n = 1; n <= PresetButtonCount; ++n) {
        if (n != except)
            setPresetHighlight(presetButton(m_window, n), false);
    }
}

void PlayStart::enableBooster() const
{
    if (auto *booster = m_window.controls().Command1)
        booster->setEnabled(true);
}

} // namespace tonvista
