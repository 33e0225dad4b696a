#include "catalogue/presetbuttons.h"

#include "catalogue/presetassignment.h"
#include "catalogue/preseteditor.h"
#include "catalogue/presetsettings.h"
#include "platform/controls/mybutton.h"
#include "engine/database.h"
#include "player/frmnetradio.h"
#include "player/frmstatus.h"
#include "engine/playback.h"
#include "player/stationinfo.h"
#include "player/stationlist.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QTreeView>
#include <QVariant>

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

// What a preset's play takes from its station row.
struct PresetStation {
    QString url;
    QString link;
    QString city;
    QString country;
    QString language;
    QString picture;
    QVariant channelVolume; // as stored; none when there is no row
};

QString textOf(const db::Recordset &rs, QStringView field)
{
    const std::optional<QVariant> v = rs.value(field);
    if (!v || v->isNull())
        return {};
    return v->toString();
}

// A tag that names no row, or no number at all, reads as a blank row: the
// play then fails in the playback engine with its message, as the play of
// a deleted own station does.
PresetStation readPresetStation(const QString &tag)
{
    PresetStation s;
    bool isNumber = false;
    const qint16 nr = tag.toShort(&isNumber);
    DatabaseAction action(DatabaseWay::Read);
    if (!isNumber || !action.open()
        || !action.openRecordset(QString::fromUtf16(StationRowQuery), {QVariant(int(nr))}))
        return s;
    const db::Recordset &rs = action.recordset();
    if (rs.isEof())
        return s;
    s.url = textOf(rs, u"SenderUrl");
    s.link = textOf(rs, u"SenderLink");
    s.city = textOf(rs, u"Ort");
    s.country = textOf(rs, u"Land");
    s.language = textOf(rs, u"Sprache");
    s.picture = textOf(rs, u"SenderBild");
    s.channelVolume = rs.value(u"Absenkung").value_or(QVariant());
    return s;
}

int selectedListIndex(const frmNetRadio &w)
{
    const auto *list = w.ctl<QTreeView>(u"ListView1");
    if (!list || !list->selectionModel())
        return 0;
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    return rows.isEmpty() ? 0 : rows.first().row();
}

} // namespace

MyButton *presetButton(const frmNetRadio &window, int n)
{
    if (n < 1 || n > PresetCount)
        return nullptr;
    return window.ctl<MyButton>(u"btnMemo(%1)"_s.arg(n));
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

void showPresetSlot(MyButton *button, const QString &number, const QString &name, bool enabled)
{
    if (!button)
        return;
    button->setTag(number);
    button->setToolTip(name);
    button->setEnabled(enabled);
}

void confirmPresetChange(frmNetRadio *mainWindow, const QString &text)
{
    if (!mainWindow)
        return;
    if (auto *knob = mainWindow->findChild<QWidget *>(u"Knob1"_s))
        knob->setFocus();
    frmStatus::showMessage(mainWindow, text, frmStatus::Timer::On);
}

PresetButtons::PresetButtons(frmNetRadio *window, PlaybackEngine *playback, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_playback(playback)
{
}

void PresetButtons::connectWindow()
{
    if (!m_window)
        return;
    for (int k = 1; k <= PresetCount; ++k) {
        if (MyButton *b = presetButton(*m_window, k))
            connect(b, &MyButton::clicked, this, [this, k] { PlayPreset(k); });
    }
    if (auto *b = m_window->ctl<MyButton>(u"btnFestsender"))
        connect(b, &MyButton::clicked, this, &PresetButtons::OpenPresetAssignment);
    if (auto *b = m_window->ctl<MyButton>(u"btnMemoB"))
        connect(b, &MyButton::clicked, this, &PresetButtons::OpenPresetEditor);
}

void PresetButtons::LoadPresetButtons()
{
    if (!m_window)
        return;
    QList<PresetSlot> stored;
    const bool read = readPresetSlots(stored);
    for (int n = 1; n <= PresetCount; ++n) {
        MyButton *b = presetButton(*m_window, n);
        if (!b)
            continue;
        if (!read || stored.at(n - 1).isFree()) {
            b->setEnabled(false); // keeps the tooltip "Festsender"
            continue;
        }
        b->setTag(stored.at(n - 1).number);
        b->setToolTip(stored.at(n - 1).name);
    }
}

void PresetButtons::PlayPreset(int k)
{
    if (!m_window || !m_playback)
        return;
    frmNetRadio &w = *m_window;
    MyButton *clicked = presetButton(w, k);
    if (!clicked)
        return;
    for (int n = 1; n <= PresetCount; ++n) {
        if (n != k)
            setPresetHighlight(presetButton(w, n), false);
    }
    setPresetHighlight(clicked, true);
    const QString tag = clicked->tag();
    if (tag.isEmpty())
        return;

    const PresetStation s = readPresetStation(tag);
    auto *tmrProgress = w.ctl<QTimer>(u"tmrProgress");
    if (tmrProgress)
        tmrProgress->stop();
    if (auto *bar = w.ctl<QProgressBar>(u"ProgressBar1"))
        bar->setValue(0);
    int listIndex = selectedListIndex(w);
    m_playback->RadioPlay(s.url, listIndex, s.channelVolume);
    m_playback->setPlayedStationNr(tag);
    CurrentStation.nr = tag.toShort();
    if (auto *chart = w.ctl<QTimer>(u"tmrChart")) {
        chart->stop();
        chart->start();
    }
    if (auto *web = w.ctl<MyButton>(u"btnWeb"))
        web->setTag(s.link);
    if (auto *ort = w.ctl<QLabel>(u"lblOrt"))
        ort->setText(s.city);
    if (tmrProgress)
        tmrProgress->start();
    ShowStationInfo({w.ctl<QLabel>(u"imgLand"), w.ctl<QLabel>(u"imgSprache"), w.ctl<QLabel>(u"Image1")},
                    s.country, s.language, s.picture);
    SelectCurrentStationInList();
    ReadStationRecord(CurrentStation.nr);
    m_playback->SetPlaybackButtons(false);
    if (auto *booster = w.ctl<MyButton>(u"Command1"))
        booster->setEnabled(true);
}

void PresetButtons::OpenPresetAssignment()
{
    if (!m_window)
        return;
    frmFestsender dialog(m_window);
    (void)dialog.showModal();
}

void PresetButtons::OpenPresetEditor()
{
    if (!m_window)
        return;
    frmFestsenderBearbeiten dialog(m_window);
    (void)dialog.showModal();
}

} // namespace tonvista
