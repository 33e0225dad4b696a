#pragma once

// The info window frmInfo: the program's version, the installed catalogue's
// date and version and the recordings folder, with the folder button and
// the links to the product site and to the author's page.

#include "player/formdialog.h"

class QLabel;

namespace tonvista {

class frmInfo final : public FormDialog
{
    Q_OBJECT

public:
    explicit frmInfo(QWidget *mainWindow, const QString &definitionPath = {});

protected:
    void loadStep() override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setCreditColour(const QColor &colour);

    QLabel *m_credit = nullptr;
};

// MyButton6: shows the info window modally over the main window.
void OpenInfoWindow(QWidget *mainWindow);

} // namespace tonvista
