#pragma once

// The update notice frmUpdate: a newer program version is announced, with
// the offer to end the program and open the download page.

#include "player/formdialog.h"

#include <QPointer>

namespace tonvista {

class frmUpdate final : public FormDialog
{
    Q_OBJECT

public:
    explicit frmUpdate(QWidget *mainWindow, const QString &definitionPath = {});

    // "/pages/download.php" on the product site's service host.
    [[nodiscard]] static QString downloadPageAddress();

protected:
    void loadStep() override;

private:
    // Command1: opens the download page, then unloads this window and the
    // main window, which ends the program.
    void endAndDownload();

    QPointer<QWidget> m_main;
};

// Shows the notice modally over the main window; returns once it closed.
void ShowUpdateNotice(QWidget *mainWindow);

} // namespace tonvista
