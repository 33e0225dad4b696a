/*
 * Wires the main window's controls to the station editor and the add-own-station dialog, and keeps
 * at most one modeless editor at a time. connectWindow has to run once after construction: it
 * binds MyButton5 and a left click on Image1 to the modal editor, and MyButton4 to the add dialog.
 * Callers outside this file use OpenStationEditorModeless. Both editor openers do nothing while
 * the window is gone or the station list has no rows. The StationTest created here has this object
 * as its parent and is handed to every add dialog, and shutDown unloads a still-open modeless
 * editor.
 */
#include "services/stationeditoropeners.h"

#include "platform/controls/mybutton.h"
#include "player/frmnetradio.h"
#include "player/stationlist.h"
#include "services/ownstation.h"
#include "services/ownstationtest.h"
#include "services/stationeditor.h"

using namespace Qt::StringLiterals;

namespace tonvista {

// One StationTest is made per opener, so every add dialog opened later shares it.
StationEditorOpeners::StationEditorOpeners(frmNetRadio *window, PlaybackEngine *engine, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_test(new StationTest(engine, this))
{
}

StationEditorOpeners::~StationEditorOpeners()
{
    // m_modeless is a QPointer, so an editor that already closed and deleted itself reads as null
    // here and is not deleted twice.
    delete m_modeless;
}

frmBearbeiten *StationEditorOpeners::modelessEditor() const
{
    // Null once the modeless editor has closed, because WA_DeleteOnClose deletes it and the
    // QPointer clears.
    return m_modeless;
}

void StationEditorOpeners::shutDown()
{
    if (m_modeless)
        m_modeless->unload();
}

void StationEditorOpeners::connectWindow()
{
    if (!m_window)
        return;
    // A control missing from the window is skipped, so no connection is made to a null sender.
    if (auto *b = m_window->controls().MyButton5)
        connect(b, &MyButton::clicked, this, &StationEditorOpeners::OpenStationEditor);
    if (auto *b = m_window->controls().MyButton4)
        connect(b, &MyButton::clicked, this, &StationEditorOpeners::OpenAddStation);
    // labelClicked reports every label by name together with the mouse button, so only a left
    // click on Image1 opens the editor.
    connect(m_window, &frmNetRadio::labelClicked, this, [this](const QString &name, Qt::MouseButton button) {
        if (name == u"Image1" && button == Qt::LeftButton)
            OpenStationEditor();
    });
}

bool StationEditorOpeners::listHasRows() const
{
    const StationList *list = stationList();
    // A missing list counts as empty, the same as a model with zero rows.
    return list && list->model()->rowCount() > 0;
}

void StationEditorOpeners::OpenStationEditor()
{
    if (!m_window || !listHasRows())
        return;
    // The editor lives on the stack: showModal blocks until it closes, and the editor is destroyed
    // when this method returns.
    frmBearbeiten editor(m_window);
    (void)editor.showModal();
}

void StationEditorOpeners::OpenStationEditorModeless()
{
    if (!m_window || !listHasRows())
        return;
    // A second request brings the open editor forward instead of creating another one.
    if (m_modeless) {
        m_modeless->showModeless();
        return;
    }
    // A window of its own; the main window stays disabled while it is open,
    // and a click on it brings the editor back to the front.
    m_modeless = new frmBearbeiten(m_window, frmBearbeiten::Owner::None);
    // Deletion on close is what makes m_modeless read null afterwards, so the next call builds a
    // fresh editor and the destructor finds nothing left to delete.
    m_modeless->setAttribute(Qt::WA_DeleteOnClose);
    m_modeless->showModeless();
}

void StationEditorOpeners::OpenAddStation()
{
    if (!m_window)
        return;
    // The dialog gets the shared m_test rather than a test of its own.
    frmAddSender dialog(m_window, m_test);
    (void)dialog.showModal();
}

} // namespace tonvista
