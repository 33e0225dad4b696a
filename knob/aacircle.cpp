#include "knob/aacircle.h"

#include <QtGui/QPalette>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Rundial {

qint32 RoundHalfEven(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double rounded = std::nearbyint(value);
    if (rounded >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (rounded <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(rounded);
}

OLE_COLOR TranslateColor(OLE_COLOR colour, const QPalette &palette)
{
    if (!(colour & SystemColorFlag))
        return colour;
    // Index -> the palette entry a desktop's theme gives the same job.
    struct Entry { QPalette::ColorGroup group; QPalette::ColorRole role; };
    static constexpr Entry table[] = {
        {QPalette::Active, QPalette::Button},          // 0 scroll bar
        {QPalette::Active, QPalette::Dark},            // 1 desktop
        {QPalette::Active, QPalette::Highlight},       // 2 active caption
        {QPalette::Inactive, QPalette::Mid},           // 3 inactive caption
        {QPalette::Active, QPalette::Window},          // 4 menu
        {QPalette::Active, QPalette::Base},            // 5 window
        {QPalette::Active, QPalette::Shadow},          // 6 window frame
        {QPalette::Active, QPalette::WindowText},      // 7 menu text
        {QPalette::Active, QPalette::Text},            // 8 window text
        {QPalette::Active, QPalette::HighlightedText}, // 9 caption text
        {QPalette::Active, QPalette::Button},          // 10 active border
        {QPalette::Active, QPalette::Button},          // 11 inactive border
        {QPalette::Active, QPalette::Dark},            // 12 application workspace
        {QPalette::Active, QPalette::Highlight},       // 13 highlight
        {QPalette::Active, QPalette::HighlightedText}, // 14 highlight text
        {QPalette::Active, QPalette::Button},          // 15 button face
        {QPalette::Active, QPalette::Dark},            // 16 button shadow
        {QPalette::Disabled, QPalette::Text},          // 17 grey text
        {QPalette::Active, QPalette::ButtonText},      // 18 button text
        {QPalette::Disabled, QPalette::WindowText},    // 19 inactive caption text
        {QPalette::Active, QPalette::Light},           // 20 button highlight
        {QPalette::Active, QPalette::Shadow},          // 21 3D dark shadow
        {QPalette::Active, QPalette::Midlight},        // 22 3D light
        {QPalette::Active, QPalette::ToolTipText},     // 23 info text
        {QPalette::Active, QPalette::ToolTipBase},     // 24 info background
        {QPalette::Active, QPalette::Button},          // 25 (unused)
        {QPalette::Active, QPalette::Link},            // 26 hot light
        {QPalette::Active, QPalette::Highlight},       // 27 active caption gradient
        {QPalette::Inactive, QPalette::Mid},           // 28 inactive caption gradient
        {QPalette::Active, QPalette::Highlight},       // 29 menu highlight
        {QPalette::Active, QPalette::Window},          // 30 menu bar
    };
    const OLE_COLOR index = colour & 0x00FFFFFFu;
    if (index >= std::size(table))
        return 0;
    const Entry &entry = table[index];
    return RgbToOle(palette.color(entry.group, entry.role).rgb());
}

qint32 BlendColors(qint32 BackColour, qint32 ForeColour, qint32 Weight)
{
    // Truncating division, as the channels of a colour with the top bit set
    // come out negative; a channel outside 0..255 leaves no colour (black).
    const auto channel = [Weight](qint64 back, qint64 fore) -> qint64 {
        const qint64 mixed = back + ((fore - back) * Weight) / 255;
        if (mixed < std::numeric_limits<qint32>::min() || mixed > std::numeric_limits<qint32>::max())
            return 0;
        return mixed;
    };
    const qint64 red = channel(BackColour % 256, ForeColour % 256);
    const qint64 green = channel((BackColour / 256) % 256, (ForeColour / 256) % 256);
    const qint64 blue = channel((BackColour / 65536) % 256, (ForeColour / 65536) % 256);
    const auto inRange = [](qint64 c) { return c >= 0 && c <= 255; };
    if (!inRange(red) || !inRange(green) || !inRange(blue))
        return 0;
    return qint32(red | (green << 8) | (blue << 16));
}

void DrawAntialiasedCircle(Picture &picture, float X, float Y, float R, float W, float ForeColor)
{
    QImage &image = picture.image;
    if (image.isNull())
        return;
    const qint32 fore = ForeColor < 0 ? qint32(picture.ForeColor) : RoundHalfEven(ForeColor);
    if (W < 0)
        W = 1;
    if (W == 0)
        return;
    const float left = std::max(X - R - W, 0.0f);
    const float right = std::min(X + R + W, float(image.width()));
    const float top = std::max(Y - R - W, 0.0f);
    const float bottom = std::min(Y + R + W, float(image.height()));
    for (float y = top; y <= bottom; y += 1.0f) {
        const int py = RoundHalfEven(y);
        for (float x = left; x <= right; x += 1.0f) {
            const float d = std::fabs(std::sqrt((x - X) * (x - X) + (y - Y) * (y - Y)) - R);
            if (!(d < W))
                continue;
            const int px = RoundHalfEven(x);
            if (!image.valid(px, py))
                continue;
            const qint32 weight = RoundHalfEven(double(W - d) * 255.0 / double(W));
            const qint32 now = qint32(RgbToOle(image.pixel(px, py)));
            image.setPixel(px, py, OleToRgb(OLE_COLOR(BlendColors(now, fore, weight))));
        }
    }
}

void FillCircle(Picture &picture, int cx, int cy, int r, OLE_COLOR colour)
{
    QImage &image = picture.image;
    if (image.isNull() || r < 0)
        return;
    const QRgb rgb = OleToRgb(colour);
    const int limit = r * r + r;
    const int y0 = std::max(cy - r, 0);
    const int y1 = std::min(cy + r, image.height() - 1);
    const int x0 = std::max(cx - r, 0);
    const int x1 = std::min(cx + r, image.width() - 1);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const int dx = x - cx;
            const int dy = y - cy;
            if (dx * dx + dy * dy <= limit)
                image.setPixel(x, y, rgb);
        }
    }
}

} // namespace Rundial
