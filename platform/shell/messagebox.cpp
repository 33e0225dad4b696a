#include "platform/shell/messagebox.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QMutex>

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

    QMessageBox box(toQt(request.icon), request.title, request.text, QMessageBox::NoButton,
                    request.owner);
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
