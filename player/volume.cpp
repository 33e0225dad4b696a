#include "player/volume.h"

#include <algorithm>
#include <cmath>

namespace tonvista {

int levelBarHeight(std::uint32_t level, int innerHeight, int channelKnobValue)
{
    if (innerHeight <= 0 || channelKnobValue <= 0)
        return 0;
    const double height = double(level) / 32768.0 * innerHeight * channelKnobValue / 44.0;
    return std::clamp(int(std::lround(height)), 0, innerHeight);
}

} // namespace tonvista
