// waitforwm: returns 0 once a window manager has taken the screen of
// $DISPLAY, 1 when none has within a minute.
#include "tests/support/x11windows.h"

#include <cstdio>

int main()
{
    using namespace std::chrono_literals;
    if (tonvista::testsupport::X11Windows().waitForWindowManager(60s))
        return 0;
    std::fprintf(stderr, "waitforwm: no window manager took the screen\n");
    return 1;
}
