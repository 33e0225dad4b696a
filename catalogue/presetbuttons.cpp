/*
 * Ties the main window's preset buttons to the stored preset slots and to playback.
 * LoadPresetButtons reads the slots once and sets each button's tag, tooltip and enabled state.
 * connectWindow wires each button's click to PlayPreset with its own slot number, and wires the
 * two buttons that open the assignment and editor dialogs. PlayPreset reads the station number
 * back from the clicked button's tag, looks up that station's row and hands its fields to
 * PlayStart in a fixed order. The preset editor also calls showPresetSlot and confirmPresetChange
 * after it stores.
 */
#include "catalogue/presetbuttons.h"

#include "catalogue/presetassignment.h"
#include "catalogue/preseteditor.h"
#include "catalogue/presetsettings.h"
#include "platform/controls/mybutton.h"
#include "engine/database.h"
#include "player/frmnetradio.h"
#include "player/frmstatus.h"
#include "engine/playback.h"
#include "engine/showntext.h"
#include "player/playstart.h"
#include "player/stationlist.h"

#include <QTreeView>
#include <QVariant>

#include <optional>

using namespace Qt::StringLiterals;

namespace tonvista {

namespace {

// The loops below fetch button k for slot k, so both counts must agree; a mismatch stops the
// build.
static_assert(PresetButtonCount == PresetCount, "a button for each preset slot");

// What a preset's play takes from its station row: a Null text reads as
// an empty text, the channel volume is passed on as stored.
struct PresetStation {
    QString url;
    QString link;
    QString city;
    QString country;
    QString language;
    QString picture;
    QVariant channelVolume; // none when there is no row
};

QString textOf(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

// A tag that names no row, or no number at all, reads as a blank row: the
// play then fails in the playback engine with its message, as the play of
// a deleted own station does.
PresetStation presetStation(const QString &tag)
{
    // toShort fails on an empty tag, on non-digits, or on a value outside qint16 such as "40000";
    // no row is read then, and the result is a default PresetStation with empty texts and no
    // channel volume.
    bool isNumber = false;
    const qint16 nr = tag.toShort(&isNumber);
    const std::optional<StoredStationRow> row = isNumber ? readStationRow(nr) : std::nullopt;
    if (!row)
        return {};
    return {.url = textOf(row->SenderUrl),
            .link = textOf(row->SenderLink),
            .city = textOf(row->Ort),
            .country = textOf(row->Land),
            .language = textOf(row->Sprache),
            .picture = textOf(row->SenderBild),
            .channelVolume = row->Absenkung};
}

// Gives the first selected row of the main list, counted from 0, or 0 when the list, its selection
// model or a selection is missing, so row 0 and no selection look the same to the caller.
int selectedListIndex(const frmNetRadio &w)
{
    const auto *list = w.controls().ListView1;
    if (!list || !list->selectionModel())
        return 0;
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    return rows.isEmpty() ? 0 : rows.first().row();
}

} // namespace

void showPresetSlot(MyButton *button, const QString &number, const QString &name, bool enabled)
{
    // A null button is skipped, so callers can pass presetButton's result without checking it.
    if (!button)
        return;
    button->setTag(number);
    button->setToolTip(plainToolTip(name));
    button->setEnabled(enabled);
}

void confirmPresetChange(frmNetRadio *mainWindow, const QString &text)
{
    if (!mainWindow)
        return;
    // The focus moves only if the window has a child named Knob1; the message shows either way.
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
    // Each lambda captures its own k, so button k always calls PlayPreset(k); a button that
    // presetButton cannot find stays unconnected.
    for (int k = 1; k <= PresetCount; ++k) {
        if (MyButton *b = presetButton(*m_window, k))
            connect(b, &MyButton::clicked, this, [this, k] { PlayPreset(k); });
    }
    if (auto *b = m_window->controls().btnFestsender)
        connect(b, &MyButton::clicked, this, &PresetButtons::OpenPresetAssignment);
    if (auto *b = m_window->controls().btnMemoB)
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
        // On a failed read stored is empty, so the !read test must come first to keep at() from
        // reading past the end.
        if (!read || stored.at(n - 1).isFree()) {
            b->setEnabled(false); // keeps the tooltip "Festsender"
            continue;
        }
        // The enabled state is passed as the button already has it, so this call changes only the
        // tag and the tooltip.
        showPresetSlot(b, stored.at(n - 1).number, stored.at(n - 1).name, b->isEnabled());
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
    // The highlight is set after releasePresets(k) and before the tag check, so a button with an
    // empty tag ends up highlighted but plays nothing.
    const PlayStart play(w, *m_playback);
    play.releasePresets(k);
    setPresetHighlight(clicked, true);
    const QString tag = clicked->tag();
    if (tag.isEmpty())
        return;

    const PresetStation s = presetStation(tag);
    play.stopBufferGauge();
    // radioPlay receives the tag itself, and CurrentStation.nr is set from it only after the play
    // starts.
    play.radioPlay(s.url, selectedListIndex(w), s.channelVolume, tag);
    // A tag that is not a number gives 0 here, the same tag for which presetStation found no row.
    CurrentStation.nr = tag.toShort();
    play.restartPlayCount();
    play.showStationLink(s.link);
    play.showStationCity(s.city);
    play.startBufferGauge();
    play.showStationInfo(s.country, s.language, s.picture);
    // The list selection and the record read come after the play and use the CurrentStation.nr set
    // just above.
    SelectCurrentStationInList();
    ReadStationRecord(CurrentStation.nr);
    m_playback->SetPlaybackButtons(false);
    play.enableBooster();
}

void PresetButtons::OpenPresetAssignment()
{
    if (!m_window)
        return;
    // The dialog is a local object that ends with this call; the result of showModal is discarded.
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
