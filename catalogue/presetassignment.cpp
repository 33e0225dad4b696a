/*
 * Lets the user put the current station on a preset slot. Loading shows the station's name, fills
 * the slot list and leaves Save disabled. A click on a row records its slot in m_selectedPreset
 * and enables Save, and this field is the only state handed from the click to the save. Save
 * writes the slot to the settings first, then updates the main window's preset button, unloads the
 * window and shows a confirmation.
 */
#include "catalogue/presetassignment.h"

#include "catalogue/presetbuttons.h"
#include "catalogue/presetlist.h"
#include "catalogue/presetsettings.h"
#include "platform/controls/mybutton.h"
#include "platform/controls/sevtext.h"
#include "platform/shell/messagebox.h"
#include "engine/database.h"
#include "player/frmnetradio.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

namespace tonvista {

frmFestsender::frmFestsender(frmNetRadio *mainWindow, const QString &definitionPath)
    : FormDialog(u"frmFestsender"_s, mainWindow, definitionPath)
    , m_main(mainWindow)
    , m_list(new PresetList(ctl<QTreeView>(u"lstvFestsender"), this))
    , m_save(ctl<MyButton>(u"Command1"))
{
    connect(m_list, &PresetList::clicked, this, &frmFestsender::listClicked);
    if (m_save)
        connect(m_save, &MyButton::clicked, this, &frmFestsender::save);
    if (auto *cancel = ctl<MyButton>(u"MyButton1"))
        connect(cancel, &MyButton::clicked, this, &frmFestsender::unload);
}

void frmFestsender::loadStep()
{
    FormDialog::loadStep();
    if (auto *name = ctl<sevText>(u"txtSendername"))
        name->setText(CurrentStation.SenderName);
    if (m_save)
        m_save->setEnabled(false);
    if (auto *fake = ctl<QPushButton>(u"btnFake"))
        fake->setFocus();
    // A list that cannot be filled is reported, but the window stays open, and Save stays disabled
    // until a row is clicked.
    if (!FillPresetList())
        (void)shell::MsgBox(this, u"Liste mit Festsendern konnte nicht erstellt werden!"_s, u"Fehler!"_s,
                            shell::MessageIcon::Error);
}

bool frmFestsender::FillPresetList()
{
    return m_list->fill();
}

void frmFestsender::listClicked()
{
    // Save is enabled only after a click on a row, so a fresh window never saves to a slot the
    // user did not choose.
    m_selectedPreset = m_list->selectedRow();
    if (m_save)
        m_save->setEnabled(true);
}

void frmFestsender::save()
{
    const int n = m_selectedPreset;
    if (n < 1) {
        (void)shell::MsgBox(this, u"Wähle bitte einen Festsender-Button aus, oder klicke auf Abbrechen"_s,
                            u"Info"_s, shell::MessageIcon::Information);
        return;
    }
    // A slot with an empty stored name counts as free; an occupied slot is overwritten only after
    // Yes.
    if (!m_list->slotAt(n).name.isEmpty()
        && shell::MsgBox(this,
                         u"Der Festsender-Button ist bereits belegt, soll dieser trotzdem verwendet werden?"_s,
                         u"Info"_s, shell::MessageIcon::Question, shell::MessageButtons::YesNo)
               != shell::MessageResult::Yes)
        return;

    // The button shows the slot only once the settings row holds it.
    const StationRecord station = CurrentStation;
    // When the write fails, the preset button and this window stay as they were.
    if (!writePresetSlot(n, station.nr, station.SenderName)) {
        (void)shell::MsgBox(this, u"Festsender konnte nicht gespeichert werden!"_s, u"Fehler!"_s,
                            shell::MessageIcon::Error);
        return;
    }
    if (m_main)
        showPresetSlot(presetButton(*m_main, n), QString::number(station.nr), station.SenderName, true);
    unload();

    confirmPresetChange(m_main, u"\nRadiosender zum Festsender "_s + QString::number(n) + u" hinzugefügt"_s);
}

} // namespace tonvista
