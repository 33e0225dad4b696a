/*
 * Ties the playback engine, the volume control and the recording switch to the main window: their
 * signals become label texts, button looks, timers and message boxes, and the window's buttons,
 * list, timers and knobs are wired back to them. setKnobs must come before connectWindow, because
 * bindControls looks up the knobs' sites to connect their Scroll. The level meters run as a loop:
 * Timer1 ticks UpdateLevelMeters, which turns the packed level into two bar heights; showBars
 * repaints only the rows that changed, and eventFilter paints each meter. Every control is reached
 * through controls(), and each helper skips a control it cannot find.
 */
#include "player/playbackwindow.h"

#include "knob/knob.h"
#include "platform/controls/mybutton.h"
#include "platform/controls/olecolor.h"
#include "platform/controls/sevtext.h"
#include "platform/knobhost/knobhost.h"
#include "platform/shell/messagebox.h"
#include "platform/shell/shell.h"
#include "engine/database.h"
#include "player/frmnetradio.h"
#include "player/frmstatus.h"
#include "engine/playback.h"
#include "player/playstart.h"
#include "player/recordbutton.h"
#include "engine/recording.h"
#include "engine/showntext.h"
#include "engine/volume.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QRegion>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace tonvista {

namespace {

// CaptionGrey is the Label4 caption colour that showPlaybackLook sets; the two booster colours
// mark Command1 on and off; MeterColour is the bar colour used when the first meter gives no
// usable foreColor.
const QColor CaptionGrey = oleColor(0xE0E0E0);
const QColor BoosterOnColour = oleColor(0xFFFF00);
const QColor BoosterOffColour = oleColor(0xFFFFFF);
const QColor MeterColour = oleColor(0xFF0000);

// Sets all five caption states to the same colour, so the caption keeps that colour on hover,
// focus, press and while disabled. A null button is ignored.
void setCaptionColours(MyButton *button, const QColor &colour)
{
    if (!button)
        return;
    button->setForecolor(colour);
    button->setForecolorover(colour);
    button->setForecolorfocus(colour);
    button->setForecolordown(colour);
    button->setForecolordisabled(colour);
}

// Adds a space before the sign: 75 gives "75 %".
QString percent(int value)
{
    return QString::number(value) + u" %"_s;
}

} // namespace

// The engine, the volume control and the recording switch are held by reference and must outlive
// this object.
PlaybackWindow::PlaybackWindow(frmNetRadio *window, PlaybackEngine &engine, VolumeControl &volume,
                               RecordingSwitch &recording, QObject *parent)
    : QObject(parent), m_window(window), m_engine(engine), m_volume(volume), m_recording(recording)
{
}

PlaybackWindow::~PlaybackWindow() = default;

// Must be called before connectWindow: bindControls connects the knobs' Scroll only once, when it
// runs, and restoreVolumes also reads these knobs.
void PlaybackWindow::setKnobs(Knob *knob1, Knob *knob2)
{
    m_knob1 = knob1;
    m_knob2 = knob2;
}

// Does nothing without a window. Each call adds another full set of connections, so it is meant to
// run once.
void PlaybackWindow::connectWindow()
{
    if (!m_window)
        return;
    bindEngine();
    bindVolume();
    bindRecording();
    bindControls();
}

// ---------------------------------------------------------------------------
// What the engine, the volume and the recording tell, shown on the window.

void PlaybackWindow::bindEngine()
{
    // A refused play or test request only beeps; nothing on the window changes.
    connect(&m_engine, &PlaybackEngine::busyBeep, this, [] { shell::beep(); });
    connect(&m_engine, &PlaybackEngine::channelKnobRequested, this, [this](int value) {
        // The knob keeps the value within its range; setting it raises no Scroll.
        if (!m_knob2)
            return;
        // The value is first clamped to the qint16 range the knob takes: 40000 becomes 32767.
        m_knob2->setValue(qint16(std::clamp(value, -32768, 32767)));
        // The engine is given the value the knob actually holds after its own range check, so the
        // engine and the knob agree.
        m_engine.setChannelKnob(m_knob2->Value());
    });
    connect(&m_engine, &PlaybackEngine::channelVolumeShown, this,
            [this](int value) { setText(controls().lblVolChan, percent(value)); });
    // Stop and play are enabled or disabled together.
    connect(&m_engine, &PlaybackEngine::playControlsEnabled, this, [this](bool enabled) {
        setEnabled(controls().btnStop, enabled);
        setEnabled(controls().MyButton2, enabled);
    });
    connect(&m_engine, &PlaybackEngine::playbackLook, this, &PlaybackWindow::showPlaybackLook);
    // While connecting, the bit rate and the song from the last stream are cleared.
    connect(&m_engine, &PlaybackEngine::connecting, this, [this] {
        setText(controls().lblName, u"verbinde..."_s);
        setText(controls().lblBPS, QString());
        setText(controls().lblSong, QString());
    });
    connect(&m_engine, &PlaybackEngine::serverStatus, this, [this](const QString &line) { setText(controls().lblBPS, line); });
    // A fill of 42 shows "puffern... 42%".
    connect(&m_engine, &PlaybackEngine::buffering, this,
            [this](int fill) { setText(controls().lblName, u"puffern... "_s + QString::number(fill) + u"%"_s); });
    connect(&m_engine, &PlaybackEngine::started, this, &PlaybackWindow::showHeaders);
    connect(&m_engine, &PlaybackEngine::titleChanged, this, [this](const QString &title) { setText(controls().lblSong, title); });
    // showConnectFailure shows a modal box and reports its closing back to the engine.
    connect(&m_engine, &PlaybackEngine::connectFailed, this, &PlaybackWindow::showConnectFailure);
    connect(&m_engine, &PlaybackEngine::ended, this, [this] {
        setText(controls().lblName, u"Keine Wiedergabe"_s);
        setText(controls().lblBPS, QString());
        setText(controls().lblSong, QString());
    });
    connect(&m_engine, &PlaybackEngine::playingChanged, this, [this](bool playing) {
        // The meters show nothing without a stream: their timer runs only while one plays.
        setTimer(controls().Timer1, playing);
        // clearMeters also forgets the cached meter input, so the first tick after a restart draws
        // even if the level matches the old one.
        if (!playing)
            clearMeters();
    });
}

void PlaybackWindow::bindVolume()
{
    connect(&m_volume, &VolumeControl::masterVolumeShown, this, [this](int value) { setText(controls().lblVol, percent(value)); });
    connect(&m_volume, &VolumeControl::channelVolumeShown, this,
            [this](int value) { setText(controls().lblVolChan, percent(value)); });
    // Shows a modeless status box that closes by its own timer, e.g. "Volume Sender 60 %
    // gespeichert".
    connect(&m_volume, &VolumeControl::channelVolumeStored, this, [this](int value) {
        frmStatus::showMessage(m_window, u"\nVolume Sender "_s + QString::number(value) + u" % gespeichert"_s,
                               frmStatus::Timer::On, frmStatus::Modality::Modeless);
    });
    connect(&m_volume, &VolumeControl::boosterChanged, this, &PlaybackWindow::showBooster);
}

void PlaybackWindow::bindRecording()
{
    connect(&m_recording, &RecordingSwitch::switchedOff, this, [this](const Recording::FailureReport &report) {
        // The recording has switched itself off: the button follows, then the box.
        releaseRecordButton();
        // A recording that got no frames gives a warning icon; every other failure gives an error
        // icon.
        shell::MsgBox(m_window, recordingFailureText(report), u"Fehler!"_s,
                      report.failure == Recording::Failure::NoFrames ? shell::MessageIcon::Warning
                                                                     : shell::MessageIcon::Error);
    });
}

void PlaybackWindow::bindControls()
{
    // Each control is connected only if the window has it.
    if (auto *play = controls().MyButton2)
        connect(play, &QAbstractButton::clicked, this, &PlaybackWindow::PlaySelectedStation);
    // Stop goes straight to the engine; the engine then reports the new look through playbackLook.
    if (auto *stop = controls().btnStop)
        connect(stop, &QAbstractButton::clicked, &m_engine, &PlaybackEngine::StopPlayback);
    if (auto *list = controls().ListView1)
        connect(list, &QAbstractItemView::doubleClicked, this, &PlaybackWindow::PlaySelectedStation);
    if (auto *timer = controls().tmrProgress)
        connect(timer, &QTimer::timeout, this, &PlaybackWindow::ShowBufferFill);
    if (auto *timer = controls().tmrChart) {
        // The timer is stopped on its first timeout, so each start counts the play at most once.
        connect(timer, &QTimer::timeout, this, [this, timer] {
            timer->stop();
            m_engine.CountPlay();
        });
    }
    // The engine tells when the buffer is ready: the start timer stays off.
    setTimer(controls().tmrNetRadio, false);
    // Both meter slots are filled from the window. A missing meter stays null, and each later step
    // skips it.
    for (std::size_t i = 0; i < m_meters.size(); ++i) {
        m_meters[i] = controls().picVUMeter[i];
        // Not opaque, though it paints all of itself (its black too): a repaint
        // of the window's region would leave an opaque child out (see showBars).
        if (m_meters[i]) {
            m_meters[i]->setAutoFillBackground(false);
            // With the filter installed, every paint event of a meter goes through eventFilter.
            m_meters[i]->installEventFilter(this);
        }
    }
    // Both meters share the fore colour of their definition.
    const QVariant fore = m_meters[0] ? m_meters[0]->property("foreColor") : QVariant();
    // Falls back to MeterColour when the first meter lacks the property or it does not convert to
    // a colour.
    m_meterColour = fore.canConvert<QColor>() ? fore.value<QColor>() : MeterColour;
    m_progressBar = controls().ProgressBar1;
    m_progressLabel = controls().lblProgress;
    // Its place and size are the definition's: a new text then asks the
    // window for no new layout.
    if (m_progressLabel)
        m_progressLabel->setFixedSize(m_progressLabel->size());
    if (auto *timer = controls().Timer1) {
        connect(timer, &QTimer::timeout, this, &PlaybackWindow::UpdateLevelMeters);
        // A precise timer keeps the 10 ms ticks regular. It stays stopped until playingChanged
        // reports a stream.
        timer->setTimerType(Qt::PreciseTimer);
        timer->stop();
    }
    if (auto *timer = controls().tmrSavePegel)
        m_volume.setSaveTimer(timer);
    if (auto *button = controls().Command1)
        connect(button, &QAbstractButton::clicked, this, &PlaybackWindow::ToggleBooster);
    if (auto *box = controls().chkDirectConnect)
        connect(box, &QAbstractButton::clicked, this, [this, box] { m_volume.ApplyDirectConnection(box->isChecked()); });
    if (auto *proxy = controls().txtProxy) {
        // The current proxy text is passed on once before connecting, so the engine has it even if
        // the field is never edited.
        m_engine.setProxyText(proxy->text());
        connect(proxy, &sevText::textChanged, &m_engine, &PlaybackEngine::setProxyText);
    }
    auto *btnRecord = controls().btnRecord;
    auto *label4 = controls().Label4;
    auto *tmrRecord = controls().tmrRecord;
    // The record button is wired only when the button, its caption and its blink timer all exist.
    if (btnRecord && label4 && tmrRecord) {
        connect(btnRecord, &MyButton::clicked, this,
                [this, btnRecord, label4, tmrRecord] { ToggleRecording(btnRecord, label4, tmrRecord, m_recording); });
        connect(tmrRecord, &QTimer::timeout, this, [label4] { BlinkRecordCaption(label4); });
    }
    if (auto *btnExplorer = controls().btnExplorer)
        connect(btnExplorer, &MyButton::clicked, this, [this] { OpenRecordingsFolder(m_recording); });
    if (KnobSite *site = KnobSite::of(m_knob1)) {
        // The lambda checks the knob again, since the knob can be gone by the time its site
        // scrolls.
        connect(site, &KnobSite::Scroll, this, [this] {
            if (m_knob1)
                m_volume.SetMasterVolume(m_knob1->Value());
        });
    }
    if (KnobSite *site = KnobSite::of(m_knob2)) {
        connect(site, &KnobSite::Scroll, this, [this] {
            if (m_knob2)
                m_volume.SetChannelVolume(m_knob2->Value());
        });
    }
}

// ---------------------------------------------------------------------------
// The window's steps.

void PlaybackWindow::restoreVolumes()
{
    // The master knob takes the stored percent. The channel knob keeps its value, which is only
    // reported to the engine. The labels show the knobs' values, or 0 when a knob is missing.
    if (m_knob1)
        m_knob1->setValue(qint16(std::clamp(m_volume.masterVolumePercent(), -32768, 32767)));
    if (m_knob2)
        m_engine.setChannelKnob(m_knob2->Value());
    setText(controls().lblVolChan, percent(m_knob2 ? m_knob2->Value() : 0));
    setText(controls().lblVol, percent(m_knob1 ? m_knob1->Value() : 0));
}

void PlaybackWindow::ToggleBooster()
{
    auto *button = controls().Command1;
    // Flips the booster: tag "0" means on, so "0" turns it off, and any other tag (or no button)
    // turns it on. Tag "1" gives on.
    m_volume.setBoosterOn(!button || button->tag() != u"0"_s);
}

void PlaybackWindow::restoreBooster(const QString &storedBooster)
{
    // The stored value is written as the tag and then flipped. A stored "1" becomes tag "1" and
    // then on; a stored "0" ends off.
    if (auto *button = controls().Command1)
        button->setTag(storedBooster);
    ToggleBooster();
}

QString PlaybackWindow::boosterSetting() const
{
    auto *button = controls().Command1;
    bool isNumber = false;
    // The tag is read as a number. Tag 0 (booster on) gives "1"; any other number, text that is
    // not a number, or no button (read as 1) gives "0". restoreBooster reverses this by flipping.
    const double tag = button ? button->tag().trimmed().toDouble(&isNumber) : 1;
    return (isNumber && tag == 0) ? u"1"_s : u"0"_s;
}

void PlaybackWindow::PlaySelectedStation()
{
    if (!m_window)
        return;
    frmNetRadio &w = *m_window;
    auto *list = controls().ListView1;
    // An empty or missing list plays nothing.
    if (!list || !list->model() || list->model()->rowCount() == 0)
        return;
    const PlayStart play(w, m_engine);
    // The buffer gauge is stopped before the new play and started again once radioPlay has run.
    play.stopBufferGauge();
    setEnabled(controls().btnRecord, true);
    setEnabled(controls().Command1, true);

    // The station comes from CurrentStation, not from the clicked row; the row only supplies the
    // list index.
    const StationRecord station = CurrentStation;
    int listIndex = -1;
    if (QItemSelectionModel *selection = list->selectionModel()) {
        const QModelIndexList rows = selection->selectedRows();
        // The first selected row is used, or the current index when none is selected. The index
        // stays -1 without a selection model.
        listIndex = rows.isEmpty() ? selection->currentIndex().row() : rows.first().row();
    }
    // Absenkung is passed as a double QVariant for the channel volume, and the station number as
    // text.
    play.radioPlay(station.SenderUrl, listIndex, QVariant(double(station.Absenkung)), QString::number(station.nr));
    play.restartPlayCount();
    play.showStationLink(station.SenderLink);
    play.startBufferGauge();
    play.releasePresets();
    play.showStationCity(station.Ort);
    play.showStationInfo(station.Land, station.Sprache, station.SenderBild);
    m_engine.SetPlaybackButtons(false);
}

void PlaybackWindow::ShowBufferFill()
{
    const int fill = m_engine.bufferFill();
    // The gauge shows it already: nothing to set.
    if (fill == m_shownFill && m_progressBar && m_progressBar->value() == fill)
        return;
    m_shownFill = fill;
    if (m_progressBar)
        m_progressBar->setValue(fill);
    if (m_progressLabel)
        m_progressLabel->setText(QString::number(fill) + u"%"_s);
}

void PlaybackWindow::UpdateLevelMeters()
{
    const std::optional<std::uint32_t> level = m_volume.meterLevel();
    // The channel knob is part of the input, so turning it redraws the bars even when the level is
    // unchanged.
    const MeterInput input{level.value_or(0), level.has_value(), m_engine.channelKnob()};
    // The level changes every 20 ms, the tick comes every 10: half the ticks
    // bring nothing new.
    if (input == m_meterInput)
        return;
    m_meterInput = input;
    std::array<int, 2> bars{0, 0};
    // Without a level, both bars drop to 0.
    if (level) {
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const int inner = m_meters[i] ? m_meters[i]->contentsRect().height() : 0;
            const std::uint32_t side = i == 0 ? (*level & 0xFFFFu) : (*level >> 16);
            bars[i] = levelBarHeight(side, inner, input.channelKnob);
        }
    }
    showBars(bars);
}

void PlaybackWindow::ShowStreamError(const QString &text, int errorCode)
{
    // Adds a blank line and the code: code 40 ends the text with "error code: 40".
    shell::MsgBox(m_window, text + u"\r\n\r\nerror code: "_s + QString::number(errorCode), u"Error"_s,
                  shell::MessageIcon::Warning);
}

// ---------------------------------------------------------------------------
// Helpers.

void PlaybackWindow::showHeaders(const StreamHeaders &headers)
{
    // A label whose header is missing keeps what it showed.
    if (headers.name)
        setText(controls().lblName, shownText(*headers.name));
    if (headers.bitRate)
        setText(controls().lblBPS, shownText(*headers.bitRate) + u" kbps"_s);
    if (headers.genre)
        setText(controls().lblGenre, shownText(*headers.genre));
}

void PlaybackWindow::showPlaybackLook(bool stopped)
{
    // Play and stop swap visibility. The record button is enabled only while playing, and its
    // tooltip is reset either way.
    if (!m_window)
        return;
    if (auto *stop = controls().btnStop)
        stop->setVisible(!stopped);
    if (auto *play = controls().MyButton2)
        play->setVisible(stopped);
    auto *record = controls().btnRecord;
    if (record) {
        record->setToolTip(u"Aufnahme starten"_s);
        record->setEnabled(!stopped);
    }
    // Only the stopped look stops the caption blink and releases the record toggle; the playing
    // look leaves them as they are.
    if (stopped)
        setTimer(controls().tmrRecord, false);
    setCaptionLook(controls().Label4, CaptionGrey, 8);
    if (stopped && record)
        record->setTogglevalue(false);
}

void PlaybackWindow::showBooster(bool on)
{
    auto *button = controls().Command1;
    if (!button)
        return;
    // The button keeps the state in its tag: "0" on, "1" off.
    button->setTag(on ? u"0"_s : u"1"_s);
    // The caption colour follows the state: yellow-coded on, white-coded off.
    setCaptionColours(button, on ? BoosterOnColour : BoosterOffColour);
}

void PlaybackWindow::showConnectFailure(int errorCode, const QString &detail)
{
    setText(controls().lblName, u"Keine Wiedergabe möglich!"_s);
    // The detail goes only to the log; the box shows the fixed text and the code.
    if (!detail.isEmpty())
        qInfo("%s", qPrintable(detail));
    ShowStreamError(u"Momentan kann keine Verbindung mit diesem Sender aufgebaut werden!"_s, errorCode);
    // The engine is told only after ShowStreamError has returned.
    m_engine.connectErrorClosed();
}

void PlaybackWindow::releaseRecordButton()
{
    if (!m_window)
        return;
    auto *record = controls().btnRecord;
    auto *caption = controls().Label4;
    auto *blink = controls().tmrRecord;
    if (record && caption && blink) {
        // The toggle is released before ToggleRecording runs, so it acts on the released button
        // and switches the caption and blink timer off.
        record->setTogglevalue(false);
        ToggleRecording(record, caption, blink, m_recording);
    }
}

void PlaybackWindow::clearMeters()
{
    // Clearing the cache makes the next tick draw even if its input equals the last one.
    m_meterInput.reset();
    showBars({0, 0});
}

void PlaybackWindow::showBars(const std::array<int, 2> &bars)
{
    // Only the rows between a bar's old and new top change. Both meters'
    // rows are painted at once, in one pass and one flush to the screen, as
    // a repaint of the window's region that holds them: an update() would
    // post a request and wake the window thread once more for each, and a
    // repaint of each meter would flush each on its own. The skin under
    // those rows is painted first (a few rows of pixels).
    QRegion changed;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        // The new height is stored even for a missing meter, so a later paint uses it.
        const int before = std::exchange(m_bars[i], bars[i]);
        QLabel *meter = m_meters[i];
        if (before == bars[i] || !meter || !m_window)
            continue;
        const QRect inner = meter->contentsRect();
        // Worked example: inner bottom 99, height 100, old bar 30, new bar 50. oldTop is 70 and
        // newTop is 50, so only rows 50 to 69 are repainted.
        const int oldTop = inner.bottom() + 1 - std::clamp(before, 0, inner.height());
        const int newTop = inner.bottom() + 1 - bars[i];
        const QRect rows(inner.left(), std::min(oldTop, newTop), inner.width(), std::abs(newTop - oldTop));
        // The rows are mapped into window coordinates, because the repaint runs on the window.
        changed += QRect(meter->mapTo(m_window, rows.topLeft()), rows.size());
    }
    if (!changed.isEmpty())
        m_window->repaint(changed);
}

bool PlaybackWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only paint events are taken over; all other events pass through unchanged.
    if (event->type() != QEvent::Paint)
        return QObject::eventFilter(watched, event);
    // A meter paints itself: black, with the bar in its fore colour from the bottom.
    auto *meter = static_cast<QLabel *>(watched);
    // Any watched object that is not the first meter is drawn as the second.
    const int index = meter == m_meters[0] ? 0 : 1;
    const QRect inner = meter->contentsRect();
    const int bar = std::clamp(m_bars[std::size_t(index)], 0, inner.height());
    // The painter is clipped to the event's region already.
    QPainter painter(meter);
    painter.fillRect(meter->rect(), Qt::black);
    if (bar > 0)
        painter.fillRect(inner.left(), inner.bottom() + 1 - bar, inner.width(), bar, m_meterColour);
    // Returning true stops QLabel from painting over the bar.
    return true;
}

const MainWindowControls &PlaybackWindow::controls() const
{
    // When the window is gone, a static default-constructed set is returned, so callers' null
    // checks skip every control.
    static const MainWindowControls none;
    return m_window ? m_window->controls() : none;
}

void PlaybackWindow::setText(QLabel *label, const QString &text)
{
    if (label)
        label->setText(text);
}

void PlaybackWindow::setEnabled(QWidget *control, bool enabled)
{
    if (control)
        control->setEnabled(enabled);
}

void PlaybackWindow::setTimer(QTimer *timer, bool on)
{
    // A start uses the timer's own interval; starting a running timer starts it again.
    if (!timer)
        return;
    if (on)
        timer->start();
    else
        timer->stop();
}

} // namespace tonvista
