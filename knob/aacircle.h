#pragma once

// Drawing primitives of the knob's off-screen pictures: smooth rims,
// colour blending and the plain circle, set pixel by pixel.

#include "knob/controlhost.h"

#include <QtGui/QImage>
#include <QtGui/QRgb>

class QPalette;

namespace Rundial {

// A hidden picture: its image and the colours it draws with.
struct Picture
{
    QImage image;
    OLE_COLOR ForeColor = 0;
    OLE_COLOR FillColor = 0;
};

[[nodiscard]] constexpr QRgb OleToRgb(OLE_COLOR colour)
{
    return qRgb(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

[[nodiscard]] constexpr OLE_COLOR RgbToOle(QRgb rgb)
{
    return OLE_COLOR(qRed(rgb)) | (OLE_COLOR(qGreen(rgb)) << 8) | (OLE_COLOR(qBlue(rgb)) << 16);
}

// A system colour (top bit set) as the plain colour `palette` gives it;
// a plain colour unchanged. An unknown index gives black.
[[nodiscard]] OLE_COLOR TranslateColor(OLE_COLOR colour, const QPalette &palette);

// Mixes two colours channel by channel by `Weight` (0..255).
[[nodiscard]] qint32 BlendColors(qint32 BackColour, qint32 ForeColour, qint32 Weight);

// Blends a ring of half-width W around the circle of radius R at (X, Y).
// A ForeColor below 0 means the picture's fore colour; a W below 0 one pixel.
void DrawAntialiasedCircle(Picture &picture, float X, float Y, float R, float W, float ForeColor);

// The plain filled circle: every pixel whose centre lies within half a
// pixel of radius r, outline and inside in `colour`.
void FillCircle(Picture &picture, int cx, int cy, int r, OLE_COLOR colour);

// Rounds to the nearest integer, halves to the even neighbour.
[[nodiscard]] qint32 RoundHalfEven(double value);

} // namespace Rundial
