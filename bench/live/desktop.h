#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <sys/types.h>

#include <chrono>
#include <optional>

namespace tonvista::bench {

// The centre of a control in pixels from its window's top-left corner, read
// from a window definition file (its row's place and size in twips).
[[nodiscard]] std::optional<QPoint> controlCentre(const QString &formFile, const QString &controlName);

// The same control's place and size in pixels.
[[nodiscard]] std::optional<QRect> controlRect(const QString &formFile, const QString &controlName);

// The id of the visible top-level window of process pid named title, once it
// is mapped on the display of the environment.
[[nodiscard]] std::optional<QString> waitForWindow(pid_t pid, const QString &title, std::chrono::milliseconds timeout);

// Moves the pointer to place (relative to the window) and clicks the left
// button there (XTest through xdotool); returns when the click was sent.
[[nodiscard]] bool clickAt(const QString &window, QPoint place);

// Presses the left button at place (relative to the window), moves the
// pointer down by pixels (up when negative) and releases it: a knob turned
// by a user. Returns when the move was sent.
[[nodiscard]] bool dragDown(const QString &window, QPoint place, int pixels);

// Moves the pointer to the screen's bottom-right corner, off the window.
[[nodiscard]] bool movePointerAway();

} // namespace tonvista::bench
