#pragma once

// Input as a user gives it: pointer moves, button clicks and keys sent to
// the X server through XTest on a connection of its own, so they reach the
// program's windows by the window system's own path (focus, activation,
// popup grabs), not as events handed to a widget.

#include <QPoint>
#include <QString>

#include <memory>

namespace tonvista::testsupport {

class FakeInput final
{
public:
    // Connects to the display of the environment.
    FakeInput();
    ~FakeInput();
    FakeInput(const FakeInput &) = delete;
    FakeInput &operator=(const FakeInput &) = delete;

    // False when there is no display or it lacks XTest.
    [[nodiscard]] bool isOpen() const;

    // Points in screen pixels. Each call returns once the server has the
    // input, not once the program has handled it.
    void moveTo(QPoint screen);
    void click(QPoint screen);
    // A key by its X keysym name ("g", "BackSpace", "Shift_L", "End").
    void keyDown(const QString &keysym);
    void keyUp(const QString &keysym);
    void tap(const QString &keysym);
    // A key held with a modifier: tapWith("Shift_L", "Home").
    void tapWith(const QString &modifier, const QString &keysym);
    // Each character of text as a key of its own (letters, digits, blank).
    void type(const QString &text);

private:
    void key(const QString &keysym, bool down);

    struct Connection;
    std::unique_ptr<Connection> m_x;
};

} // namespace tonvista::testsupport
