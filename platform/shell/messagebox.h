#pragma once

#include <QRect>
#include <QString>

#include <functional>

class QWidget;

namespace tonvista::shell {

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, YesNo, OkCancel };
enum class MessageResult { Ok, Cancel, Yes, No };

struct MessageRequest {
    QWidget *owner = nullptr;
    QString text;
    QString title;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
};

// Shows a modal message box and returns the button the user pressed. The
// box opens centred over the owner's window (without an owner, over the
// active window).
MessageResult MsgBox(const MessageRequest &request);
MessageResult MsgBox(QWidget *owner, const QString &text, const QString &title,
                     MessageIcon icon, MessageButtons buttons = MessageButtons::Ok);

// The window's outer rectangle on the screen, what windows centre over: its
// frame, or for a window without a frame its own rectangle. Under a window
// manager Qt may report a frameless window's frame as 1 x 1 pixels at its
// corner, and keep that.
[[nodiscard]] QRect outerGeometry(const QWidget *window);

// Replaces the interactive box, for hosts without a user: every request goes
// to the handler, whose answer is returned. An empty handler restores the box.
using MessageHandler = std::function<MessageResult(const MessageRequest &)>;
void setMessageHandler(MessageHandler handler);

} // namespace tonvista::shell
