#pragma once

// While an InputHold lives, no window of the program takes the user's
// input: keys, mouse buttons and moves, the wheel, touch and tablet input
// wait and reach their windows after the hold, in the order they came, as
// if they had come then. Unlike a disabled window, nothing changes for it:
// no control is repainted, the focus, a text's selection and the pointer's
// hover stay as they are. Holds nest; the input goes on after the
// outermost, once the handler that held it has returned.
//
// For the short moments in which the window thread rebuilds what a window
// shows and lets no window message through: what the user did meanwhile
// then acts on what the rebuild left.

namespace tonvista {

class InputHold final
{
public:
    InputHold();
    ~InputHold();
    InputHold(const InputHold &) = delete;
    InputHold &operator=(const InputHold &) = delete;
};

} // namespace tonvista
