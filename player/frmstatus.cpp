#include "player/frmstatus.h"

#include "platform/shell/messagebox.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace tonvista {

namespace {

// Cleared as soon as the popup starts to close, so that a caller right after
// never gets the window that is about to be deleted.
QPointer<frmStatus> s_instance;

// Modeless it is a window of its own: a tool-typed window without parent
// would name the application's hidden leader window as its transient owner,
// and window managers then stack it by that window, not by its clicks.
constexpr Qt::WindowFlags OwnWindow = Qt::Window | Qt::FramelessWindowHint;
constexpr Qt::WindowFlags OwnedWindow = Qt::Tool | Qt::FramelessWindowHint;

QPalette solid(const QColor &back, const QColor &text = {})
{
    QPalette palette;
    palette.setColor(QPalette::Window, back);
    if (text.isValid())
        palette.setColor(QPalette::WindowText, text);
    return palette;
}

} // namespace

frmStatus::frmStatus()
    : QWidget(nullptr, OwnWindow)
{
    setObjectName(u"frmStatus"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(312, 58);
    setAutoFillBackground(true);
    setPalette(solid(QColor(0x80, 0x80, 0x80)));

    m_lblStatus = new QLabel(this);
    m_lblStatus->setObjectName(u"lblStatus"_s);
    m_lblStatus->setGeometry(8, 8, 297, 41);
    m_lblStatus->setAutoFillBackground(true);
    m_lblStatus->setPalette(solid(QColor(0x40, 0x40, 0x40), QColor(0xE0, 0xE0, 0xE0)));
    // Messages carry station names; never let them be read as markup.
    m_lblStatus->setTextFormat(Qt::PlainText);
    m_lblStatus->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_lblStatus->setWordWrap(true);
    QFont font = m_lblStatus->font();
    font.setPointSize(8);
    m_lblStatus->setFont(font);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(u"Timer1"_s);
    m_timer1->setInterval(CloseDelayMs);
    m_timer1->setSingleShot(true);
    connect(m_timer1, &QTimer::timeout, this, [this] {
        m_timer1->stop();
        close();
    });
}

frmStatus::~frmStatus()
{
    // Deleted with its owner while a modal show waits: let the waiter go.
    if (s_instance == this)
        Q_EMIT closed();
}

frmStatus &frmStatus::instance()
{
    if (!s_instance)
        s_instance = new frmStatus; // deletes itself on close, or goes with its owner
    return *s_instance;
}

frmStatus *frmStatus::loaded()
{
    return s_instance.data();
}

void frmStatus::showMessage(QWidget *mainWindow, const QString &text, Timer timer, Modality modality)
{
    frmStatus &popup = instance();
    popup.m_lblStatus->setText(text);
    if (timer == Timer::On)
        popup.m_timer1->start();
    else
        popup.m_timer1->stop();
    if (modality == Modality::Modal)
        popup.showModal(mainWindow);
    else
        popup.showModeless(mainWindow);
}

void frmStatus::showModeless(QWidget *mainWindow)
{
    m_mainWindow = mainWindow;
    show();
    raise();
    activateWindow();
}

void frmStatus::showModal(QWidget *mainWindow)
{
    m_mainWindow = mainWindow;
    if (parentWidget() != mainWindow || !isModal()) {
        // Owner and modality only change while hidden.
        const bool wasVisible = isVisible();
        if (wasVisible)
            hide();
        setParent(mainWindow, OwnedWindow);
        setWindowModality(Qt::ApplicationModal);
    }
    QEventLoop loop;
    connect(this, &frmStatus::closed, &loop, &QEventLoop::quit);
    show();
    raise();
    activateWindow();
    loop.exec(QEventLoop::DialogExec);
}

bool frmStatus::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        centreOverMainWindow();
    return QWidget::event(event);
}

void frmStatus::showEvent(QShowEvent *event)
{
    // Place it before it is first drawn; the activation that follows centres it again.
    centreOverMainWindow();
    QWidget::showEvent(event);
}

void frmStatus::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (!event->isAccepted())
        return;
    m_timer1->stop();
    if (s_instance == this) {
        s_instance = nullptr;
        // Unloaded from now on, although the delete itself comes later.
        setObjectName(QString());
        Q_EMIT closed();
    }
}

void frmStatus::centreOverMainWindow()
{
    QRect over;
    if (m_mainWindow)
        over = shell::outerGeometry(m_mainWindow);
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        over = screen->availableGeometry();
    else
        return;
    move(over.x() + over.width() / 2 - width() / 2, over.y() + over.height() / 2 - height() / 2);
}

} // namespace tonvista
