/*
 * Sends pointer moves, left clicks and key events to the X server through XTest on a display
 * connection held by the Connection pimpl, which closes it when destroyed. The constructor drops
 * the connection when XTest is missing, and every input call returns silently while no connection
 * is open. All key helpers go through key, which turns a keysym name into a keycode for the
 * current keymap.
 */
#include "tests/support/fakeinput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace tonvista::testsupport {

struct FakeInput::Connection {
    Display *display = nullptr;
    ~Connection()
    {
        if (display)
            XCloseDisplay(display);
    }
};

FakeInput::FakeInput()
    : m_x(std::make_unique<Connection>())
{
    m_x->display = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    // The display is kept only if it offers XTest, so isOpen being true means both a display and
    // the extension.
    if (m_x->display && !XTestQueryExtension(m_x->display, &event, &error, &major, &minor)) {
        XCloseDisplay(m_x->display);
        m_x->display = nullptr;
    }
}

FakeInput::~FakeInput() = default;

bool FakeInput::isOpen() const
{
    return m_x->display != nullptr;
}

void FakeInput::moveTo(QPoint screen)
{
    if (!isOpen())
        return;
    // Screen -1 lets XTest use the screen the pointer is on.
    XTestFakeMotionEvent(m_x->display, -1, screen.x(), screen.y(), CurrentTime);
    // XSync blocks until the server has processed the event, which is what makes each call return
    // only after delivery.
    XSync(m_x->display, False);
}

void FakeInput::click(QPoint screen)
{
    if (!isOpen())
        return;
    moveTo(screen);
    // Button 1 is pressed and released at the position moveTo just set.
    XTestFakeButtonEvent(m_x->display, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_x->display, 1, False, CurrentTime);
    XSync(m_x->display, False);
}

void FakeInput::key(const QString &keysym, bool down)
{
    if (!isOpen())
        return;
    const KeySym sym = XStringToKeysym(keysym.toLatin1().constData());
    // Names XStringToKeysym does not know, and keysyms with no key in the current keymap, both end
    // as code 0 and are dropped without any event.
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(m_x->display, sym);
    if (code == 0)
        return;
    XTestFakeKeyEvent(m_x->display, code, down ? True : False, CurrentTime);
    XSync(m_x->display, False);
}

void FakeInput::keyDown(const QString &keysym)
{
    key(keysym, true);
}

void FakeInput::keyUp(const QString &keysym)
{
    key(keysym, false);
}

void FakeInput::tap(const QString &keysym)
{
    key(keysym, true);
    key(keysym, false);
}

void FakeInput::tapWith(const QString &modifier, const QString &keysym)
{
    key(modifier, true);
    // The modifier is pressed before the tap and released after it, so the key is seen with the
    // modifier held.
    tap(keysym);
    key(modifier, false);
}

void FakeInput::type(const QString &text)
{
    // Each character is used as its own keysym name, which works for letters and digits; a blank
    // becomes "space", since " " is not a keysym name.
    for (const QChar c : text)
        tap(c == u' ' ? QStringLiteral("space") : QString(c));
}

} // namespace tonvista::testsupport
