/*
 * Blocks user input across the whole application for as long as an instance exists. The
 * constructor installs an application-wide event filter and the destructor removes it, so the
 * object's lifetime marks the blocked span. Shortcut events are swallowed. Input events to any
 * widget are dropped unless they go to the main window's Command2 widget or one of its children.
 * Every other event, painting included, passes.
 */
#include "services/transferinputblock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace tonvista {
namespace {

// Only the types listed here count as user input; anything else, such as Close, Paint or Timer,
// reaches its receiver.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

TransferInputBlock::TransferInputBlock(QWidget *mainWindow)
    : m_closeButton(mainWindow ? mainWindow->findChild<QWidget *>(u"Command2"_s) : nullptr)
{
    // Installed on the application instance, the filter sees events for every object in the
    // program before their receivers do.
    QCoreApplication::instance()->installEventFilter(this);
}

TransferInputBlock::~TransferInputBlock()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool TransferInputBlock::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Taken by the widget as far as the shortcuts know: no shortcut acts.
        event->accept();
        return true;
    case QEvent::Shortcut:
        // Shortcut events are dropped even when they would reach the close button.
        return true;
    default:
        break;
    }
    // The platform's windows pass every event on to their widgets.
    if (!isUserInput(event->type()) || !watched->isWidgetType())
        return false;
    // The cast is valid because isWidgetType was checked just above.
    auto *widget = static_cast<QWidget *>(watched);
    // Returning true drops the event. For example, a mouse press on Command2 or a child of it
    // returns false and reaches the button, while a key press in any other widget returns true and
    // is lost.
    return !(m_closeButton && (widget == m_closeButton || m_closeButton->isAncestorOf(widget)));
}

} // namespace tonvista
