// Draws every picture of the picture store from its geometry: the national
// flags from their official proportions and colours, the symbols from simple
// shapes. Everything is painted at eight times the size and box-filtered
// down, with stripe edges on whole pixels so that they stay sharp.
//
// Usage: tonvista_makepictures <folder>
// Writes <name>.png for the pictures shipped as GIF (one-bit transparency)
// and <name>.bmp for the opaque bitmaps.

#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int Supersample = 8;

using Draw = std::function<void(QPainter &)>;
using Bands = std::vector<std::pair<int, unsigned>>;

QColor rgb(unsigned value)
{
    return QColor::fromRgb((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
}

// Averages each Supersample x Supersample block (premultiplied, so
// transparent parts do not darken the edges).
QImage boxDown(const QImage &big, const QSize size)
{
    QImage small(size, QImage::Format_ARGB32_Premultiplied);
    constexpr int n = Supersample * Supersample;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            int a = 0, r = 0, g = 0, b = 0;
            for (int dy = 0; dy < Supersample; ++dy) {
                const auto *line = reinterpret_cast<const QRgb *>(big.constScanLine(y * Supersample + dy));
                for (int dx = 0; dx < Supersample; ++dx) {
                    const QRgb p = line[x * Supersample + dx];
                    a += qAlpha(p);
                    r += qRed(p);
                    g += qGreen(p);
                    b += qBlue(p);
                }
            }
            small.setPixel(x, y, qRgba((r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n, (a + n / 2) / n));
        }
    }
    return small;
}

QImage render(const QSize size, const Draw &draw, const QColor &background = Qt::transparent)
{
    QImage big(size * Supersample, QImage::Format_ARGB32_Premultiplied);
    big.fill(background);
    {
        QPainter p(&big);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(Supersample, Supersample);
        draw(p);
    }
    return boxDown(big, size);
}

// GIF keeps one bit of transparency: a pixel is either its full colour or gone.
QImage oneBitAlpha(const QImage &image)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = qAlpha(line[x]) >= 128 ? (line[x] | 0xff000000u) : 0u;
    }
    return out;
}

// --- flags -------------------------------------------------------------

// Bands of whole pixels, top to bottom or left to right.
void bands(QPainter &p, const QRect &flag, const Bands &list, bool horizontal)
{
    int at = horizontal ? flag.top() : flag.left();
    for (const auto &[extent, colour] : list) {
        const QRect band = horizontal ? QRect(flag.left(), at, flag.width(), extent)
                                      : QRect(at, flag.top(), extent, flag.height());
        p.fillRect(band, rgb(colour));
        at += extent;
    }
}

void rows(QPainter &p, const QRect &flag, const Bands &list)
{
    bands(p, flag, list, true);
}

void columns(QPainter &p, const QRect &flag, const Bands &list)
{
    bands(p, flag, list, false);
}

void drawUnionFlag(QPainter &p, const QRect &flag)
{
    const QRectF f(flag);
    const qreal unit = f.height() / 30.0; // the flag is 30 units high
    p.fillRect(flag, rgb(0x012169));
    p.save();
    p.setClipRect(flag);
    p.setPen(QPen(Qt::white, 6 * unit, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(f.topLeft(), f.bottomRight());
    p.drawLine(f.bottomLeft(), f.topRight());
    // The red saltire is counterchanged: each half-arm lies on the clockwise side.
    const QPointF c = f.center();
    const QPointF corners[4] = {f.topLeft(), f.topRight(), f.bottomRight(), f.bottomLeft()};
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(0xC8102E));
    for (int i = 0; i < 4; ++i) {
        const QPointF d = corners[i] - c;
        const qreal length = std::hypot(d.x(), d.y());
        const QPointF n(-d.y() / length, d.x() / length); // normal, clockwise side
        const QPointF a = c, b = corners[i];
        const QPointF s = n * (2 * unit);
        // Put the red strip on alternating sides, as the flag has it.
        const QPointF off = (i % 2 == 0) ? s : QPointF(0, 0);
        const QPointF off2 = (i % 2 == 0) ? QPointF(0, 0) : -s;
        p.drawPolygon(QPolygonF({a + off, b + off, b + off2, a + off2}));
    }
    p.restore();
    // The cross: white 10 units, red 6 units, on whole pixels.
    const int whiteH = qRound(10 * unit), redH = qRound(6 * unit);
    const int midY = flag.top() + flag.height() / 2, midX = flag.left() + flag.width() / 2;
    p.fillRect(QRect(flag.left(), midY - whiteH / 2, flag.width(), whiteH), Qt::white);
    p.fillRect(QRect(midX - whiteH / 2, flag.top(), whiteH, flag.height()), Qt::white);
    p.fillRect(QRect(flag.left(), midY - redH / 2, flag.width(), redH), rgb(0xC8102E));
    p.fillRect(QRect(midX - redH / 2, flag.top(), redH, flag.height()), rgb(0xC8102E));
}

void drawSpain(QPainter &p, const QRect &flag)
{
    rows(p, flag, {{3, 0xAA151B}, {8, 0xF1BF00}, {3, 0xAA151B}});
    // The arms, in pixels: the pillars of Hercules around a crowned shield,
    // half the flag's height from the hoist.
    const auto px = [&](int x, int y, unsigned colour) { p.fillRect(QRect(x, y, 1, 1), rgb(colour)); };
    for (int x = 5; x <= 8; ++x)
        px(x, 4, 0xB8860B);
    for (int y = 5; y <= 9; ++y) {
        px(3, y, 0x9A9A9A);
        px(10, y, 0x9A9A9A);
    }
    px(3, 4, 0xB8860B);
    px(10, 4, 0xB8860B);
    const unsigned shield[5][4] = {
        {0xAD1519, 0xAD1519, 0xE8E8E8, 0xE8E8E8},
        {0xAD1519, 0xAD1519, 0xE8E8E8, 0xE8E8E8},
        {0xE8A317, 0xAD1519, 0x9B1C1F, 0x9B1C1F},
        {0xE8A317, 0xAD1519, 0x9B1C1F, 0x9B1C1F},
        {0, 0xAD1519, 0x9B1C1F, 0},
    };
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 4; ++x)
            if (shield[y][x] != 0)
                px(5 + x, 5 + y, shield[y][x]);
}

void drawDenmark(QPainter &p, const QRect &flag)
{
    p.fillRect(flag, rgb(0xC8102E));
    p.fillRect(QRect(5, 0, 2, flag.height()), Qt::white);
    p.fillRect(QRect(0, 4, flag.width(), 2), Qt::white);
}

void drawMacedonia(QPainter &p, const QRect &flag)
{
    const QRectF f(flag);
    const QColor red = rgb(0xD20000), yellow = rgb(0xFFE600);
    p.fillRect(flag, red);
    const QPointF c = f.center();
    p.setPen(Qt::NoPen);
    p.setBrush(yellow);
    const qreal side = f.height() * 0.16; // half base of the rays to the sides
    const qreal corner = f.height() * 0.2;
    // Eight rays widening from the sun to the edges and corners.
    p.drawPolygon(QPolygonF({c, QPointF(c.x() - side, f.top()), QPointF(c.x() + side, f.top())}));
    p.drawPolygon(QPolygonF({c, QPointF(c.x() - side, f.bottom()), QPointF(c.x() + side, f.bottom())}));
    p.drawPolygon(QPolygonF({c, QPointF(f.left(), c.y() - side), QPointF(f.left(), c.y() + side)}));
    p.drawPolygon(QPolygonF({c, QPointF(f.right(), c.y() - side), QPointF(f.right(), c.y() + side)}));
    p.drawPolygon(QPolygonF({c, QPointF(f.left(), f.top() + corner), f.topLeft(), QPointF(f.left() + corner * 1.5, f.top())}));
    p.drawPolygon(QPolygonF({c, QPointF(f.right(), f.top() + corner), f.topRight(), QPointF(f.right() - corner * 1.5, f.top())}));
    p.drawPolygon(QPolygonF({c, QPointF(f.left(), f.bottom() - corner), f.bottomLeft(), QPointF(f.left() + corner * 1.5, f.bottom())}));
    p.drawPolygon(QPolygonF({c, QPointF(f.right(), f.bottom() - corner), f.bottomRight(), QPointF(f.right() - corner * 1.5, f.bottom())}));
    p.setBrush(red);
    p.drawEllipse(c, f.height() * 0.22, f.height() * 0.22);
    p.setBrush(yellow);
    p.drawEllipse(c, f.height() * 0.16, f.height() * 0.16);
}

QPainterPath shieldPath(const QRectF &r)
{
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.topRight());
    path.lineTo(r.right(), r.top() + r.height() * 0.55);
    path.quadTo(r.right(), r.bottom(), r.center().x(), r.bottom());
    path.quadTo(r.left(), r.bottom(), r.left(), r.top() + r.height() * 0.55);
    path.closeSubpath();
    return path;
}

void drawSlovakia(QPainter &p, const QRect &flag)
{
    rows(p, flag, {{3, 0xFFFFFF}, {4, 0x0B4EA2}, {3, 0xEE1C25}});
    const QRectF shield(1.9, 2.0, 4.4, 5.8);
    const QPainterPath outline = shieldPath(shield);
    p.setPen(QPen(Qt::white, 0.7));
    p.setBrush(rgb(0xEE1C25));
    p.drawPath(outline);
    p.save();
    p.setClipPath(outline);
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(0x0B4EA2));
    const qreal cx = shield.center().x();
    p.drawEllipse(QPointF(cx, shield.bottom() + 0.3), 1.5, 1.6); // the middle hill
    p.drawEllipse(QPointF(cx - 1.6, shield.bottom() + 0.6), 1.3, 1.5);
    p.drawEllipse(QPointF(cx + 1.6, shield.bottom() + 0.6), 1.3, 1.5);
    p.restore();
    // The double cross.
    p.fillRect(QRectF(cx - 0.35, shield.top() + 0.7, 0.7, 3.9), Qt::white);
    p.fillRect(QRectF(cx - 1.1, shield.top() + 1.4, 2.2, 0.6), Qt::white);
    p.fillRect(QRectF(cx - 1.5, shield.top() + 2.5, 3.0, 0.7), Qt::white);
}

void drawSlovenia(QPainter &p, const QRect &flag)
{
    rows(p, flag, {{3, 0xFFFFFF}, {4, 0x005CE5}, {3, 0xED1C24}});
    const QRectF shield(2.6, 1.0, 3.0, 4.2);
    const QPainterPath outline = shieldPath(shield);
    p.setPen(QPen(rgb(0xED1C24), 0.6));
    p.setBrush(rgb(0x005CE5));
    p.drawPath(outline);
    // Triglav, white, with the stars above it.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const qreal cx = shield.center().x();
    p.drawPolygon(QPolygonF({QPointF(shield.left() + 0.3, shield.top() + 3.1), QPointF(cx - 0.6, shield.top() + 2.0),
                             QPointF(cx, shield.top() + 1.4), QPointF(cx + 0.6, shield.top() + 2.0),
                             QPointF(shield.right() - 0.3, shield.top() + 3.1)}));
    p.setBrush(rgb(0xFFDD00));
    p.drawEllipse(QPointF(cx, shield.top() + 0.7), 0.35, 0.35);
}

QImage flag(const QSize canvas, const QRect &area, const std::function<void(QPainter &, const QRect &)> &draw)
{
    return render(canvas, [&](QPainter &p) { draw(p, area); });
}

// --- symbols -----------------------------------------------------------

QPen outlinePen(unsigned colour, qreal width = 1.0)
{
    return QPen(rgb(colour), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void house(QPainter &p)
{
    p.setPen(outlinePen(0x4A2A10));
    p.setBrush(rgb(0x8B5A2B));
    p.drawRect(QRectF(10.5, 2.0, 2.0, 4.5)); // chimney
    p.setBrush(rgb(0xF5DEB3));
    p.drawRect(QRectF(3.0, 7.5, 10.0, 7.5));
    p.setBrush(rgb(0xC0392B));
    p.drawPolygon(QPolygonF({QPointF(1.0, 8.5), QPointF(8.0, 1.5), QPointF(15.0, 8.5)}));
    p.setBrush(rgb(0x8B4513));
    p.drawRect(QRectF(5.0, 10.0, 3.0, 5.0));
    p.setBrush(rgb(0x87CEEB));
    p.drawRect(QRectF(9.5, 9.5, 2.5, 2.5));
}

void ear(QPainter &p)
{
    // A right ear seen from the side: helix rim, hollow and a full lobe.
    QPainterPath outer;
    outer.moveTo(4.6, 6.2);
    outer.cubicTo(4.6, 1.2, 13.8, 0.6, 13.8, 6.8);
    outer.cubicTo(13.8, 10.0, 11.6, 10.6, 11.3, 12.4);
    outer.cubicTo(10.9, 15.6, 6.4, 16.0, 5.6, 13.0);
    outer.cubicTo(5.4, 11.8, 6.9, 11.2, 6.6, 9.8);
    outer.cubicTo(6.4, 8.6, 4.6, 8.4, 4.6, 6.2);
    p.setPen(outlinePen(0x7A4A1E));
    p.setBrush(rgb(0xF5CBA0));
    p.drawPath(outer);
    QPainterPath hollow;
    hollow.moveTo(7.4, 6.8);
    hollow.cubicTo(7.4, 3.9, 11.6, 3.9, 11.6, 6.9);
    hollow.cubicTo(11.6, 9.0, 9.6, 9.3, 9.4, 11.4);
    hollow.cubicTo(8.6, 11.6, 8.2, 10.6, 8.4, 9.8);
    hollow.cubicTo(8.6, 8.8, 7.4, 8.4, 7.4, 6.8);
    p.setPen(outlinePen(0x7A4A1E, 0.8));
    p.setBrush(rgb(0xD9956A));
    p.drawPath(hollow);
}

void doubleStroke(QPainter &p, const QPainterPath &path, unsigned dark, unsigned light, qreal width)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(outlinePen(dark, width + 1.4));
    p.drawPath(path);
    p.setPen(outlinePen(light, width));
    p.drawPath(path);
}

void tick(QPainter &p)
{
    QPainterPath path;
    path.moveTo(2.8, 8.6);
    path.lineTo(6.4, 12.2);
    path.lineTo(13.2, 3.6);
    doubleStroke(p, path, 0x0B5E0B, 0x22B022, 2.4);
}

QPainterPath crossPath(const QRectF &r)
{
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.bottomRight());
    path.moveTo(r.topRight());
    path.lineTo(r.bottomLeft());
    return path;
}

void cross(QPainter &p)
{
    doubleStroke(p, crossPath(QRectF(3.6, 3.6, 8.8, 8.8)), 0x7A0000, 0xE02020, 2.4);
}

// Pixel art: a framed square with an arrow, 10 x 10.
QImage framedArrow(bool up)
{
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(rgb(0x404040));
    for (int y = 1; y < 9; ++y)
        for (int x = 1; x < 9; ++x)
            image.setPixel(x, y, rgb(0xE8E8E8).rgba());
    const int head[3][2] = {{4, 5}, {3, 6}, {2, 7}};
    for (int i = 0; i < 3; ++i)
        for (int x = head[i][0]; x <= head[i][1]; ++x)
            image.setPixel(x, up ? 2 + i : 7 - i, 0xff000000u);
    for (int i = 0; i < 3; ++i)
        for (int x = 4; x <= 5; ++x)
            image.setPixel(x, up ? 5 + i : 4 - i, 0xff000000u);
    return image;
}

void note(QPainter &p)
{
    p.setPen(outlinePen(0x606060));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(2.5, 1.5), QPointF(9.5, 1.5), QPointF(12.5, 4.5), QPointF(12.5, 14.5),
                             QPointF(2.5, 14.5)}));
    p.setBrush(rgb(0xD8D8D8));
    p.drawPolygon(QPolygonF({QPointF(9.5, 1.5), QPointF(9.5, 4.5), QPointF(12.5, 4.5)}));
    p.setPen(outlinePen(0x9A9A9A, 0.8));
    for (const qreal y : {6.0, 8.0, 10.0, 12.0})
        p.drawLine(QPointF(4.5, y), QPointF(10.5, y));
}

void edit(QPainter &p)
{
    note(p);
    // A pencil lying across the note, tip down to the left.
    p.save();
    p.translate(10.0, 8.5);
    p.rotate(-45);
    p.setPen(outlinePen(0x3A2A00, 0.8));
    p.setBrush(rgb(0xF4C430));
    p.drawRect(QRectF(-3.5, -1.3, 7.0, 2.6));
    p.setBrush(rgb(0xF08080));
    p.drawRect(QRectF(3.5, -1.3, 1.6, 2.6));
    p.setBrush(rgb(0xE8C99A));
    p.drawPolygon(QPolygonF({QPointF(-3.5, -1.3), QPointF(-6.3, 0), QPointF(-3.5, 1.3)}));
    p.setBrush(rgb(0x202020));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(-5.3, -0.45), QPointF(-6.4, 0), QPointF(-5.3, 0.45)}));
    p.restore();
}

void del(QPainter &p)
{
    note(p);
    doubleStroke(p, crossPath(QRectF(8.2, 8.2, 5.6, 5.6)), 0x7A0000, 0xE02020, 2.0);
}

void circularArrow(QPainter &p, qreal startDeg, qreal spanDeg, unsigned dark, unsigned light)
{
    const QPointF c(8.0, 8.0);
    const qreal radius = 5.2;
    QPainterPath arc;
    const QRectF box(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
    arc.arcMoveTo(box, startDeg);
    arc.arcTo(box, startDeg, spanDeg);
    doubleStroke(p, arc, dark, light, 1.8);
    // Arrowhead at the end, pointing on along the circle (counter-clockwise).
    const qreal end = (startDeg + spanDeg) * std::numbers::pi / 180.0;
    const QPointF tip(c.x() + radius * std::cos(end), c.y() - radius * std::sin(end));
    const QPointF along(-std::sin(end), -std::cos(end)); // tangent, screen coordinates
    const QPointF out(std::cos(end), -std::sin(end));
    const QPolygonF head({tip + along * 2.6, tip + out * 2.5, tip - out * 2.5});
    p.setPen(outlinePen(dark, 0.9));
    p.setBrush(rgb(light));
    p.drawPolygon(head);
}

void syncArrows(QPainter &p)
{
    circularArrow(p, 20, 140, 0x1B5E20, 0x43A047);
    circularArrow(p, 200, 140, 0x0D3C8C, 0x1E88E5);
}

void play(QPainter &p)
{
    p.setPen(outlinePen(0x1B4D1E, 2.0));
    p.setBrush(rgb(0x2F8F3A));
    p.drawPolygon(QPolygonF({QPointF(10.0, 5.0), QPointF(34.0, 20.0), QPointF(10.0, 35.0)}));
}

void stop(QPainter &p)
{
    p.fillRect(QRect(3, 3, 10, 10), rgb(0x202020));
}

void recordButton(QPainter &p, unsigned dark, unsigned face, unsigned light)
{
    QRadialGradient gradient(QPointF(9.0, 8.0), 12.0);
    gradient.setColorAt(0.0, rgb(light));
    gradient.setColorAt(1.0, rgb(face));
    p.setPen(outlinePen(dark, 1.2));
    p.setBrush(gradient);
    p.drawEllipse(QPointF(12.0, 12.0), 10.6, 10.6);
    QFont font(u"DejaVu Sans"_s);
    font.setBold(true);
    font.setPixelSize(14);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0.0, 0.5, 24.0, 24.0), Qt::AlignCenter, u"R"_s);
}

void stars(QPainter &p)
{
    p.setPen(outlinePen(0x6A6A6A, 0.8));
    p.setBrush(rgb(0xA8A8A8));
    for (int i = 0; i < 5; ++i) {
        QPolygonF star;
        const QPointF c(5.0 + 10.0 * i, 5.4);
        for (int k = 0; k < 10; ++k) {
            const qreal r = (k % 2 == 0) ? 4.7 : 1.9;
            const qreal a = (-90.0 + 36.0 * k) * std::numbers::pi / 180.0;
            star << QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        }
        p.drawPolygon(star);
    }
}

// A raised button face of whole pixels with an optional digit.
void presetButton(QPainter &p, int digit)
{
    p.fillRect(QRect(0, 0, 18, 18), rgb(0x404040));
    p.fillRect(QRect(0, 0, 17, 17), Qt::white);
    p.fillRect(QRect(1, 1, 16, 16), rgb(0x808080));
    p.fillRect(QRect(1, 1, 15, 15), rgb(0xDCDCDC));
    if (digit <= 0)
        return;
    QFont font(u"DejaVu Sans"_s);
    font.setBold(true);
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(rgb(0x101010));
    p.drawText(QRectF(1.0, 1.0, 15.0, 15.0), Qt::AlignCenter, QString::number(digit));
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    bool ok = true;
    const auto gif = [&](const QString &name, const QImage &image) {
        ok = oneBitAlpha(image).save(out.filePath(name + u".png"_s), "PNG") && ok;
    };
    const auto bmp = [&](const QString &name, const QImage &image) {
        ok = image.convertToFormat(QImage::Format_RGB32).save(out.filePath(name + u".bmp"_s), "BMP") && ok;
    };
    const QColor face = rgb(0xF0F0F0);
    const auto land = [](int i) { return u"imgLand-%1"_s.arg(i); };
    using FlagDraw = std::function<void(QPainter &, const QRect &)>;
    const auto r = [](Bands list) -> FlagDraw {
        return [list](QPainter &p, const QRect &f) { rows(p, f, list); };
    };
    const auto c = [](Bands list) -> FlagDraw {
        return [list](QPainter &p, const QRect &f) { columns(p, f, list); };
    };
    const QSize small(15, 10);
    const QRect smallFlag(QPoint(0, 0), small);

    gif(land(0), render({16, 16}, house));
    gif(land(1), flag({24, 24}, QRect(0, 4, 24, 15), r({{5, 0x000000}, {5, 0xDD0000}, {5, 0xFFCE00}})));
    gif(land(2), flag({21, 14}, QRect(0, 0, 21, 14), r({{5, 0xC8102E}, {4, 0xFFFFFF}, {5, 0xC8102E}})));
    gif(land(3), flag({20, 20}, QRect(0, 0, 20, 20), [](QPainter &p, const QRect &f) {
            p.fillRect(f, rgb(0xFF0000));
            p.fillRect(QRect(8, 4, 4, 12), Qt::white);
            p.fillRect(QRect(4, 8, 12, 4), Qt::white);
        }));
    gif(land(4), flag({16, 16}, QRect(0, 3, 16, 10), drawUnionFlag));
    gif(land(5), flag(small, smallFlag, c({{5, 0x009246}, {5, 0xFFFFFF}, {5, 0xCE2B37}})));
    gif(land(6), flag(small, smallFlag, c({{5, 0x0055A4}, {5, 0xFFFFFF}, {5, 0xEF4135}})));
    gif(land(7), flag({21, 14}, QRect(0, 0, 21, 14), drawSpain));
    gif(land(8), flag({15, 13}, QRect(0, 0, 15, 13), c({{5, 0x000000}, {5, 0xFDDA24}, {5, 0xEF3340}})));
    gif(land(9), flag({15, 9}, QRect(0, 0, 15, 9), r({{3, 0xFFFFFF}, {3, 0x00966E}, {3, 0xD62612}})));
    gif(land(10), flag(small, smallFlag, drawDenmark));
    gif(land(11), flag(small, smallFlag, c({{5, 0x169B62}, {5, 0xFFFFFF}, {5, 0xFF883E}})));
    gif(land(12), flag(small, smallFlag, drawMacedonia));
    gif(land(13), flag(small, smallFlag, r({{3, 0xAE1C28}, {4, 0xFFFFFF}, {3, 0x21468B}})));
    gif(land(14), flag(small, smallFlag, drawSlovakia));
    gif(land(15), flag(small, smallFlag, drawSlovenia));
    gif(land(16), flag(small, smallFlag, r({{3, 0xEF3340}, {4, 0xFFFFFF}, {3, 0x00A3E0}})));

    gif(u"imgSprache"_s, render({16, 16}, ear));
    gif(u"imgYes"_s, render({16, 16}, tick));
    gif(u"imgNo"_s, render({16, 16}, cross));
    gif(u"imgUp"_s, framedArrow(true));
    gif(u"imgDown"_s, framedArrow(false));
    gif(u"imgEdit"_s, render({16, 16}, edit));
    gif(u"imgDel"_s, render({16, 16}, del));
    gif(u"imgSync"_s, render({16, 16}, syncArrows));
    gif(u"imgPlay"_s, render({40, 40}, play));
    bmp(u"imgStop"_s, render({16, 16}, stop, face));
    gif(u"imgRecIn"_s, render({24, 24}, [](QPainter &p) { recordButton(p, 0x505050, 0x8C8C8C, 0xD0D0D0); }));
    gif(u"imgRecAkt"_s, render({24, 24}, [](QPainter &p) { recordButton(p, 0x700000, 0xC62828, 0xFF8A80); }));
    bmp(u"imgBewertung-0"_s, render({50, 10}, stars, face));
    for (int i = 0; i < 7; ++i)
        bmp(u"imgFestsender-%1"_s.arg(i), render({18, 18}, [i](QPainter &p) { presetButton(p, i); }, face));

    if (!ok) {
        std::fprintf(stderr, "writing the pictures failed\n");
        return 1;
    }
    return 0;
}
