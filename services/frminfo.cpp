#include "services/frminfo.h"

#include "platform/controls/mybutton.h"
#include "platform/controls/olecolor.h"
#include "platform/controls/sevtext.h"
#include "player/paths.h"
#include "player/recording.h"
#include "player/weblinks.h"
#include "services/programversion.h"
#include "services/servicesettings.h"
#include "services/settingsrow.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

using namespace Qt::StringLiterals;

namespace tonvista {

frmInfo::frmInfo(QWidget *mainWindow, const QString &definitionPath)
    : FormDialog(u"frmInfo"_s, mainWindow, definitionPath)
    , m_credit(ctl<QLabel>(u"Label1"))
{
    if (auto *explorer = ctl<MyButton>(u"btnExplorer"))
        connect(explorer, &MyButton::clicked, this, [] { OpenRecordingsFolder(); });
    if (auto *site = ctl<MyButton>(u"MyButton1"))
        connect(site, &MyButton::clicked, this, [] { (void)openAddress(productSiteRootAddress()); });
    if (m_credit) {
        m_credit->setMouseTracking(true);
        m_credit->installEventFilter(this);
    }
    setMouseTracking(true);
    connect(this, &FormDialog::unloaded, this, [this] { setObjectName(QString()); });
}

void frmInfo::loadStep()
{
    FormDialog::loadStep();
    if (auto *site = ctl<MyButton>(u"MyButton1"))
        site->setText(productSiteRootAddress());
    if (auto *version = ctl<sevText>(u"txtVersion"))
        version->setText(programVersionText());
    // The fields stay empty when the settings row cannot be read.
    if (auto *date = ctl<sevText>(u"sevTextListeDatum(0)"))
        date->setText(readSettingsField(u"Datum"_s).value_or(QString()));
    if (auto *revision = ctl<sevText>(u"sevTextListeDatum(1)"))
        revision->setText(readSettingsField(u"Revision"_s).value_or(QString()));
    if (auto *folder = ctl<sevText>(u"txtPfadAufnahmen"))
        folder->setText(paths().RecordingsFolder);
}

void frmInfo::setCreditColour(const QColor &colour)
{
    if (!m_credit)
        return;
    QPalette palette = m_credit->palette();
    palette.setColor(QPalette::WindowText, colour);
    m_credit->setPalette(palette);
}

void frmInfo::mouseMoveEvent(QMouseEvent *event)
{
    setCreditColour(oleColor(0xE0E0E0));
    FormDialog::mouseMoveEvent(event);
}

bool frmInfo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_credit) {
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)
            setCreditColour(oleColor(0x00FF00));
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            (void)openAddress(authorPageAddress());
    }
    return FormDialog::eventFilter(watched, event);
}

void OpenInfoWindow(QWidget *mainWindow)
{
    frmInfo info(mainWindow);
    (void)info.showModal();
}

} // namespace tonvista
