/*
 * Shows the update notice as a modal dialog that beeps once it has loaded. Its download button
 * opens the download page and then ends the program by closing the main window, while its cancel
 * button only unloads the notice.
 */
#include "services/frmupdate.h"

#include "platform/controls/mybutton.h"
#include "platform/shell/shell.h"
#include "player/paths.h"
#include "player/weblinks.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace tonvista {

frmUpdate::frmUpdate(QWidget *mainWindow, const QString &definitionPath)
    : FormDialog(u"frmUpdate"_s, mainWindow, definitionPath)
    , m_main(mainWindow)
{
    if (auto *download = ctl<MyButton>(u"Command1"))
        connect(download, &MyButton::clicked, this, &frmUpdate::endAndDownload);
    if (auto *cancel = ctl<MyButton>(u"MyButton1"))
        connect(cancel, &MyButton::clicked, this, &frmUpdate::unload);
    // No longer one of the program's windows once closed.
    connect(this, &FormDialog::unloaded, this, [this] { setObjectName(QString()); });
}

QString frmUpdate::downloadPageAddress()
{
    return productServiceBase() + u"/pages/download.php"_s;
}

void frmUpdate::loadStep()
{
    FormDialog::loadStep();
    shell::beep();
}

void frmUpdate::endAndDownload()
{
    if (m_main)
        m_main->setEnabled(true);
    // The wait cursor covers only the hand-over of the address to the shell and is restored right
    // after.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The program ends whether the page opened or not.
    (void)openAddress(downloadPageAddress());
    QApplication::restoreOverrideCursor();
    // The notice unloads before the main window is closed.
    unload();
    if (m_main)
        m_main->close();
}

void ShowUpdateNotice(QWidget *mainWindow)
{
    // A stack object is enough here, because showModal returns only after the notice has closed.
    frmUpdate notice(mainWindow);
    (void)notice.showModal();
}

} // namespace tonvista
