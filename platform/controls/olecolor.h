#pragma once

#include <QColor>

namespace tonvista {

// Window definitions give colours the classic way, &HBBGGRR: blue in the high
// byte, red in the low one.
[[nodiscard]] inline QColor oleColor(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

[[nodiscard]] inline quint32 toOleColor(const QColor &c)
{
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

} // namespace tonvista
