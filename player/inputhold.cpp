#include "player/inputhold.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWindow>

#include <deque>
#include <memory>

namespace tonvista {
namespace {

// The one filter of the application that holds input back. The window
// system hands each input event to a window first, which passes it on to
// its control; holding it there holds it for every control, and delivering
// the copy to the window later lets the window pick the control as it
// stands then.
class HeldInput final : public QObject
{
public:
    static HeldInput &instance()
    {
        static QPointer<HeldInput> held;
        if (!held)
            held = new HeldInput(QCoreApplication::instance());
        return *held;
    }

    void begin()
    {
        if (m_depth++ == 0 && m_held.empty())
            QCoreApplication::instance()->installEventFilter(this);
    }

    void end()
    {
        if (--m_depth > 0 || m_delivering)
            return;
        if (m_held.empty()) {
            QCoreApplication::instance()->removeEventFilter(this);
            return;
        }
        // After the handler that held the input has returned; until then,
        // and until every held event is delivered, newer ones queue behind.
        if (!m_scheduled) {
            m_scheduled = true;
            QMetaObject::invokeMethod(this, &HeldInput::deliver, Qt::QueuedConnection);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The pointer's entering a window is no input (its leaving is no
        // input event at all): both reach the window at once.
        if (event == m_passing || !event->isInputEvent() || event->type() == QEvent::Enter
            || !event->spontaneous() || !watched->isWindowType())
            return false;
        m_held.push_back({QPointer<QObject>(watched), std::unique_ptr<QEvent>(event->clone())});
        return true;
    }

private:
    using QObject::QObject;

    struct Held {
        QPointer<QObject> window;
        std::unique_ptr<QEvent> event;
    };

    void deliver()
    {
        m_scheduled = false;
        m_delivering = true;
        // A delivered event may start a hold of its own: the rest waits for
        // it, and what it holds comes after the rest.
        while (m_depth == 0 && !m_held.empty()) {
            Held next = std::move(m_held.front());
            m_held.pop_front();
            if (!next.window)
                continue;
            m_passing = next.event.get();
            // notify() keeps the copy spontaneous, as the window system's
            // own events are, so clicks still give the focus.
            QCoreApplication::instance()->notify(next.window, next.event.get());
            m_passing = nullptr;
        }
        m_delivering = false;
        if (m_depth == 0 && m_held.empty())
            QCoreApplication::instance()->removeEventFilter(this);
    }

    int m_depth = 0;
    bool m_scheduled = false;
    bool m_delivering = false;
    const QEvent *m_passing = nullptr;
    std::deque<Held> m_held;
};

} // namespace

InputHold::InputHold()
{
    HeldInput::instance().begin();
}

InputHold::~InputHold()
{
    HeldInput::instance().end();
}

} // namespace tonvista
