#pragma once

// What the X server and its window manager hold of the program's windows,
// read on a connection of the test's own: the transient owner a window
// names and the stacking order the window manager publishes.

#include <QList>
#include <QPoint>
#include <QtGui/qwindowdefs.h>

#include <chrono>
#include <memory>
#include <optional>

namespace tonvista::testsupport {

class X11Windows final
{
public:
    // Connects to the display of the environment.
    X11Windows();
    ~X11Windows();
    X11Windows(const X11Windows &) = delete;
    X11Windows &operator=(const X11Windows &) = delete;

    [[nodiscard]] bool isOpen() const;

    // WM_TRANSIENT_FOR of the window; nothing when it names none.
    [[nodiscard]] std::optional<WId> transientFor(WId window) const;
    // Where the window's top-left corner stands on the screen now, as the
    // server has it (Qt learns of a move only from the window manager).
    [[nodiscard]] QPoint screenPosition(WId window) const;
    // The managed windows, bottom to top (_NET_CLIENT_LIST_STACKING).
    [[nodiscard]] QList<WId> stacking() const;

    // Returns once a window manager has taken the screen (it has set
    // _NET_SUPPORTING_WM_CHECK on the root window), false when none has
    // within bound.
    [[nodiscard]] bool waitForWindowManager(std::chrono::milliseconds bound) const;

private:
    struct Connection;
    std::unique_ptr<Connection> m_x;
};

} // namespace tonvista::testsupport
