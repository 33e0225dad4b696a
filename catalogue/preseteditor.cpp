/*
 * Runs the preset editor dialog over a PresetList filled from the stored slots. A user choice in
 * the list updates which of Up, Down and Clear are enabled and remembers the row. Moves and clears
 * change only the list, and they enable the save button. Save writes every row at once; only when
 * that succeeds does it redraw the main window's preset buttons, close the dialog and show a
 * status message. A failed write leaves the dialog open and shows an error box.
 */
#include "catalogue/preseteditor.h"

#include "catalogue/presetbuttons.h"
#include "catalogue/presetlist.h"
#include "catalogue/presetsettings.h"
#include "platform/controls/mybutton.h"
#include "platform/shell/messagebox.h"
#include "player/frmbilder.h"
#include "player/frmnetradio.h"

using namespace Qt::StringLiterals;

namespace tonvista {

namespace {
// setEnabled that tolerates null, because any button looked up by name may be missing from the
// form.
void enable(MyButton *b, bool enabled)
{
    if (b)
        b->setEnabled(enabled);
}
} // namespace

frmFestsenderBearbeiten::frmFestsenderBearbeiten(frmNetRadio *mainWindow, const QString &definitionPath)
    : FormDialog(u"frmFestsenderBearbeiten"_s, mainWindow, definitionPath)
    , m_main(mainWindow)
    , m_list(new PresetList(ctl<QTreeView>(u"lstvFestsender"), this))
    , m_save(ctl<MyButton>(u"Command1"))
    , m_up(ctl<MyButton>(u"btnUp"))
    , m_down(ctl<MyButton>(u"btnDown"))
    , m_delete(ctl<MyButton>(u"btnDelete"))
{
    connect(m_list, &PresetList::clicked, this, &frmFestsenderBearbeiten::listClicked);
    if (m_up)
        connect(m_up, &MyButton::clicked, this, [this] { moveSlot(-1); });
    if (m_down)
        connect(m_down, &MyButton::clicked, this, [this] { moveSlot(1); });
    if (m_delete)
        connect(m_delete, &MyButton::clicked, this, &frmFestsenderBearbeiten::clearSlot);
    if (m_save)
        connect(m_save, &MyButton::clicked, this, &frmFestsenderBearbeiten::save);
    // Cancel closes the dialog without writing, so the main window's buttons keep what they show.
    if (auto *cancel = ctl<MyButton>(u"MyButton1"))
        connect(cancel, &MyButton::clicked, this, &frmFestsenderBearbeiten::unload);
}

void frmFestsenderBearbeiten::loadStep()
{
    // The base load runs first, then the button pictures are set and the list is filled.
    FormDialog::loadStep();
    const frmBilder &pictures = frmBilder::instance();
    if (m_up)
        m_up->setPicture(pictures.imgUp());
    if (m_down)
        m_down->setPicture(pictures.imgDown());
    if (m_delete)
        m_delete->setPicture(pictures.imgDel());
    if (!FillPresetEditorList())
        (void)shell::MsgBox(this, u"Liste mit Festsendern konnte nicht erstellt werden!"_s, u"Fehler!"_s,
                            shell::MessageIcon::Error);
}

bool frmFestsenderBearbeiten::FillPresetEditorList()
{
    return m_list->fill();
}

void frmFestsenderBearbeiten::UpdatePresetEditButtons()
{
    const int r = m_list->selectedRow();
    // Rows count from 1, and r is 0 when nothing is selected. For example, an occupied row 1 of 6
    // enables Clear and Down but not Up, and any free row disables all three.
    const bool occupied = r >= 1 && !m_list->slotAt(r).name.isEmpty();
    enable(m_delete, occupied);
    enable(m_up, occupied && r > 1);
    enable(m_down, occupied && r < m_list->count());
}

void frmFestsenderBearbeiten::listClicked()
{
    UpdatePresetEditButtons();
    // m_selectedRow is set only on a user choice; moveSlot selects through selectRow, which emits
    // no clicked, so the remembered row stays the one first chosen.
    m_selectedRow = m_list->selectedRow();
}

void frmFestsenderBearbeiten::clearSlot()
{
    const int r = m_list->selectedRow();
    if (r < 1)
        return;
    // A default slot has an empty number and name, which allSlots later reads back as a free slot.
    m_list->setSlot(r, {});
    UpdatePresetEditButtons();
    enable(m_save, true);
}

void frmFestsenderBearbeiten::moveSlot(int delta)
{
    const int r = m_list->selectedRow();
    const int other = r + delta;
    // Example: row 6 with delta 1 gives other = 7, which is beyond count 6, so nothing moves.
    if (r < 1 || other < 1 || other > m_list->count())
        return;
    const PresetSlot here = m_list->slotAt(r);
    m_list->setSlot(r, m_list->slotAt(other));
    m_list->setSlot(other, here);
    // The selection follows the moved slot, so repeated clicks keep moving the same station.
    m_list->selectRow(other);
    m_list->view()->setFocus();
    UpdatePresetEditButtons();
    enable(m_save, true);
}

void frmFestsenderBearbeiten::save()
{
    // The buttons change only once the settings row holds the new slots.
    const QList<PresetSlot> edited = m_list->allSlots();
    if (!writePresetSlots(edited)) {
        (void)shell::MsgBox(this, u"Belegung Festsender konnte nicht gespeichert werden!"_s, u"Fehler!"_s,
                            shell::MessageIcon::Error);
        return;
    }
    if (m_main) {
        // The highlight is removed from the button of the row the user chose, not from the row
        // where a move left that slot.
        setPresetHighlight(presetButton(*m_main, m_selectedRow), false);
        for (int i = 1; i <= edited.size(); ++i) {
            const PresetSlot &s = edited.at(i - 1);
            // The enabled state follows the name, not the number, matching what
            // UpdatePresetEditButtons treats as occupied.
            showPresetSlot(presetButton(*m_main, i), s.number, s.name, !s.name.isEmpty());
        }
    }
    unload();
    confirmPresetChange(m_main, u"\nBelegung Festsender geändert."_s);
}

} // namespace tonvista
