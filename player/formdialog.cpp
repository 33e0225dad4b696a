#include "player/formdialog.h"

#include "platform/shell/messagebox.h"

#include <QCloseEvent>

using namespace Qt::StringLiterals;

namespace tonvista {

FormDialog::FormDialog(const QString &formName, QWidget *owner, const QString &definitionPath)
    // Without an owner it is a window of its own: a dialog-typed one would
    // name the application's hidden leader window as its transient owner,
    // and window managers then stack it by that window, not by its clicks.
    : QDialog(owner, owner ? Qt::Dialog : Qt::Window)
    , m_owner(owner)
{
    const QString path = definitionPath.isEmpty()
                             ? resourcesFolder() + u"/windows/"_s + formName + u".form"_s
                             : definitionPath;
    const auto def = loadWindowDefinition(path, &m_error);
    if (!def) {
        qWarning("%s", qPrintable(m_error));
        setObjectName(formName);
        return;
    }
    m_built = buildWindow(this, *def, resourcesFolder());
    applyWindowStyle(this, m_built.style, twipsToPixels(def->window.twips).size());
}

FormDialog::~FormDialog() = default;

QObject *FormDialog::control(QStringView name) const
{
    return m_built.controls.value(name.toString());
}

void FormDialog::centreOver(const QWidget *window)
{
    if (!window)
        return;
    const QRect o = shell::outerGeometry(window);
    const QSize own = frameGeometry().size();
    move(o.x() + o.width() / 2 - own.width() / 2, o.y() + o.height() / 2 - own.height() / 2);
}

void FormDialog::ensureLoaded()
{
    if (m_loaded)
        return;
    m_loaded = true;
    loadStep();
}

int FormDialog::showModal()
{
    ensureLoaded();
    setWindowModality(Qt::ApplicationModal);
    return exec();
}

void FormDialog::showModeless()
{
    ensureLoaded();
    setWindowModality(Qt::NonModal);
    show();
    raise();
    activateWindow();
}

void FormDialog::showAsDefined()
{
    if (m_built.style.modal)
        (void)showModal();
    else
        showModeless();
}

bool FormDialog::unload()
{
    m_unloading = true;
    const bool closed = close();
    m_unloading = false;
    return closed;
}

void FormDialog::loadStep()
{
    centreOverOwner();
}

bool FormDialog::closeRequest()
{
    return true;
}

void FormDialog::closeEvent(QCloseEvent *event)
{
    if ((!m_unloading && !m_built.style.controlBox) || !closeRequest()) {
        event->ignore();
        return;
    }
    event->accept();
    Q_EMIT unloaded();
}

void FormDialog::reject()
{
    if (m_built.style.controlBox)
        close();
}

} // namespace tonvista
