#pragma once

#include <QString>

namespace tonvista {

// The running program's version, as the build's project version gives it.
struct ProgramVersion
{
    int major = 0;
    int minor = 0;
    int revision = 0;
};

[[nodiscard]] ProgramVersion programVersion();

// Major, minor and revision in decimal without padding, joined by ".".
[[nodiscard]] QString programVersionText();

} // namespace tonvista
