/*
 * The info dialog shows the program version, the catalogue's date and revision from the settings
 * row, and the recordings folder. Its two buttons open the recordings folder and the product site.
 * Label1 acts as a link: it turns green while the pointer is over it and light grey once the
 * pointer moves over the dialog's background. A left click released inside Label1 opens the author
 * page. OpenInfoWindow shows the dialog modally on the stack.
 */
#include "services/frminfo.h"

#include "platform/controls/mybutton.h"
#include "platform/controls/olecolor.h"
#include "platform/controls/sevtext.h"
#include "player/paths.h"
#include "player/recordbutton.h"
#include "engine/recording.h"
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
    // Controls are looked up by name, and a missing one is simply skipped.
    if (auto *explorer = ctl<MyButton>(u"btnExplorer"))
        connect(explorer, &MyButton::clicked, this, [] { OpenRecordingsFolder(RecordingSwitch()); });
    if (auto *site = ctl<MyButton>(u"MyButton1"))
        connect(site, &MyButton::clicked, this, [] { (void)openAddress(productSiteRootAddress()); });
    if (m_credit) {
        // Tracking on both the label and the dialog makes move events arrive without a button
        // held, which the hover colours depend on.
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
    // Only the WindowText role of the label's own palette changes, so its other colours stay as
    // they were.
    QPalette palette = m_credit->palette();
    palette.setColor(QPalette::WindowText, colour);
    m_credit->setPalette(palette);
}

void frmInfo::mouseMoveEvent(QMouseEvent *event)
{
    // This only fires for moves over the dialog itself, because the filter swallows moves over the
    // label.
    setCreditColour(oleColor(0xE0E0E0));
    FormDialog::mouseMoveEvent(event);
}

bool frmInfo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_credit) {
        switch (event->type()) {
        case QEvent::Enter:
            setCreditColour(oleColor(0x00FF00));
            break;
        case QEvent::MouseMove:
            // Not passed on to the window's background, which resets it.
            setCreditColour(oleColor(0x00FF00));
            return true;
        case QEvent::MouseButtonPress:
            return true; // so that the release comes here too
        case QEvent::MouseButtonRelease: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // Checking the release point means pressing on the label and dragging off before
            // releasing opens nothing; only the left button counts.
            if (mouse->button() == Qt::LeftButton && m_credit->rect().contains(mouse->position().toPoint()))
                (void)openAddress(authorPageAddress());
            return true;
        }
        default:
            break;
        }
    }
    return FormDialog::eventFilter(watched, event);
}

void OpenInfoWindow(QWidget *mainWindow)
{
    // The dialog lives on the stack and is destroyed once showModal returns after it closes.
    frmInfo info(mainWindow);
    (void)info.showModal();
}

} // namespace tonvista
