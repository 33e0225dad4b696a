#include "tests/support/x11windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

namespace tonvista::testsupport {

struct X11Windows::Connection {
    Display *display = nullptr;
    ~Connection()
    {
        if (display)
            XCloseDisplay(display);
    }
};

namespace {

// The root window's property of window ids, empty when it has none.
QList<WId> rootWindows(Display *display, const char *name)
{
    QList<WId> out;
    const Atom property = XInternAtom(display, name, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 4096, False, XA_WINDOW, &type,
                           &format, &count, &after, &data)
            == Success
        && type == XA_WINDOW && format == 32) {
        const auto *ids = reinterpret_cast<const unsigned long *>(data);
        for (unsigned long i = 0; i < count; ++i)
            out << WId(ids[i]);
    }
    if (data)
        XFree(data);
    return out;
}

} // namespace

X11Windows::X11Windows()
    : m_x(std::make_unique<Connection>())
{
    m_x->display = XOpenDisplay(nullptr);
}

X11Windows::~X11Windows() = default;

bool X11Windows::isOpen() const
{
    return m_x->display != nullptr;
}

std::optional<WId> X11Windows::transientFor(WId window) const
{
    if (!isOpen())
        return std::nullopt;
    Window owner = None;
    if (!XGetTransientForHint(m_x->display, Window(window), &owner) || owner == None)
        return std::nullopt;
    return WId(owner);
}

QPoint X11Windows::screenPosition(WId window) const
{
    if (!isOpen())
        return {};
    int x = 0, y = 0;
    Window child = None;
    if (!XTranslateCoordinates(m_x->display, Window(window), DefaultRootWindow(m_x->display), 0, 0, &x, &y, &child))
        return {};
    return {x, y};
}

QList<WId> X11Windows::stacking() const
{
    return isOpen() ? rootWindows(m_x->display, "_NET_CLIENT_LIST_STACKING") : QList<WId>();
}

bool X11Windows::waitForWindowManager(std::chrono::milliseconds bound) const
{
    if (!isOpen())
        return false;
    Display *d = m_x->display;
    // Listening first, then looking: a change in between is not missed.
    XSelectInput(d, DefaultRootWindow(d), PropertyChangeMask);
    XSync(d, False);
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (!rootWindows(d, "_NET_SUPPORTING_WM_CHECK").isEmpty())
            return true;
        while (!XPending(d)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd fd{ConnectionNumber(d), POLLIN, 0};
            (void)poll(&fd, 1, int(left.count()));
        }
        XEvent event;
        XNextEvent(d, &event);
    }
}

} // namespace tonvista::testsupport
