#include "platform/shell/messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QMutex>
#include <QPointer>
#include <QScreen>

#include <algorithm>

namespace tonvista::shell {

namespace {
// Guards the handler: message boxes are requested from the window thread only,
// but tests swap the handler from their own set-up code.
QMutex handlerLock;
MessageHandler &handler()
{
    static MessageHandler h;
    return h;
}

} // namespace

QRect outerGeometry(const QWidget *window)
{
    return window->windowFlags().testFlag(Qt::FramelessWindowHint) ? window->geometry() : window->frameGeometry();
}

namespace {

// Where a box of size stands centred over the window that asked for it; a
// window not shown yet will show centred on its screen, and without one the
// active window asks. Never partly off the screen.
QPoint centredPlace(QWidget *owner, QSize size)
{
    QWidget *over = owner ? owner->window() : QApplication::activeWindow();
    QScreen *screen = over ? over->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QRect area = over && over->isVisible() ? outerGeometry(over) : available;
    QPoint place(area.x() + area.width() / 2 - size.width() / 2, area.y() + area.height() / 2 - size.height() / 2);
    if (available.isValid()) {
        place.setX(std::clamp(place.x(), available.left(), std::max(available.left(), available.right() + 1 - size.width())));
        place.setY(std::clamp(place.y(), available.top(), std::max(available.top(), available.bottom() + 1 - size.height())));
    }
    return place;
}

// The box takes its final size only as it shows: it is placed then.
class CentredMessageBox final : public QMessageBox
{
public:
    CentredMessageBox(Icon icon, const QString &title, const QString &text, QWidget *owner)
        : QMessageBox(icon, title, text, QMessageBox::NoButton, owner)
        , m_owner(owner)
    {
        // Messages quote station names and stream texts: never markup.
        setTextFormat(Qt::PlainText);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        move(centredPlace(m_owner, frameGeometry().size()));
    }

private:
    QPointer<QWidget> m_owner;
};

QMessageBox::Icon toQt(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

MessageResult MsgBox(const MessageRequest &request)
{
    MessageHandler h;
    {
        QMutexLocker locker(&handlerLock);
        h = handler();
    }
    if (h)
        return h(request);

    CentredMessageBox box(toQt(request.icon), request.title, request.text, request.owner);
    switch (request.buttons) {
    case MessageButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MessageButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("Ja"));
        box.button(QMessageBox::No)->setText(QStringLiteral("Nein"));
        break;
    case MessageButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("Abbrechen"));
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return MessageResult::Yes;
    case QMessageBox::No: return MessageResult::No;
    case QMessageBox::Cancel: return MessageResult::Cancel;
    default: return MessageResult::Ok;
    }
}

MessageResult MsgBox(QWidget *owner, const QString &text, const QString &title,
                     MessageIcon icon, MessageButtons buttons)
{
    return MsgBox(MessageRequest{owner, text, title, icon, buttons});
}

void setMessageHandler(MessageHandler h)
{
    QMutexLocker locker(&handlerLock);
    handler() = std::move(h);
}

} // namespace tonvista::shell
