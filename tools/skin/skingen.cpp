// Draws the main window's skin (skin.png) and the button pictures.
//
// The skin is 762 x 665, 24 bits, the player's outline reaching from x 5 to
// 756 and from y 0 to 656, the key colour RGB(0,0,13) everywhere around it,
// the face RGB(58,58,58). Every place below is in pixels and matches a
// control of the main window definition (resources/windows/frmNetRadio.form,
// twips / 15), so moving a control there means moving its well here.
//
// Usage: tonvista_skin_gen OUTPUT_FOLDER

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QString>
#include <QTextStream>

#include <cmath>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int SkinWidth = 762;
constexpr int SkinHeight = 665;
// Key fills everything outside the outline and is never allowed inside it: the compose loop turns
// any inside pixel that equals Key or Forbidden into a neighbouring colour.
const QColor Key(0, 0, 13);
const QColor Face(58, 58, 58);
// Forbidden is used only in the compose loop, as the second colour no pixel inside the outline may
// keep.
const QColor Forbidden(200, 132, 229);

// The size is rounded to whole pixels, so 10.5 becomes 11. Every piece of lettering in the skin
// and the pictures goes through here, so they all share one family and only vary in size and
// weight.
QFont uiFont(qreal px, bool bold = false)
{
    QFont f(u"DejaVu Sans"_s);
    f.setPixelSize(qRound(px));
    f.setBold(bold);
    return f;
}

// The player's outline: a wide body with a raised crest for the date, its
// lower corners sweeping in to the chin that carries the station list.
QPainterPath outline()
{
    // The path is mirror-symmetric about x 381: each point at x on one side has its partner at 762
    // - x (45 and 717, 286 and 476, 164 and 598). A change to one side needs the mirrored change
    // on the other. The crest rises from y 8 to y 0 between x 286 and 476, and the chin spans x
    // 164 to 598 down to y 657.
    QPainterPath p;
    p.moveTo(45, 8);
    p.lineTo(286, 8);
    p.cubicTo(300, 8, 300, 0, 316, 0);
    p.lineTo(446, 0);
    p.cubicTo(462, 0, 462, 8, 476, 8);
    p.lineTo(717, 8);
    p.quadTo(757, 8, 757, 48);
    p.lineTo(757, 470);
    p.cubicTo(757, 530, 730, 548, 680, 552);
    p.cubicTo(622, 556, 600, 566, 598, 600);
    p.lineTo(598, 622);
    p.quadTo(598, 657, 563, 657);
    p.lineTo(199, 657);
    p.quadTo(164, 657, 164, 622);
    p.lineTo(164, 600);
    p.cubicTo(162, 566, 140, 556, 82, 552);
    p.cubicTo(32, 548, 5, 530, 5, 470);
    p.lineTo(5, 48);
    p.quadTo(5, 8, 45, 8);
    p.closeSubpath();
    return p;
}

// The stroke is centred on the path, so a width of 2 * by reaches by pixels to each side.
// Subtracting it from the filled shape removes the outer band and leaves the shape shrunk by `by`;
// round joins keep the corners rounded. For example, inset(body, 3) moves every edge 3 px inward.
QPainterPath inset(const QPainterPath &path, qreal by)
{
    QPainterPathStroker s;
    s.setWidth(2 * by);
    s.setJoinStyle(Qt::RoundJoin);
    return path.subtracted(s.createStroke(path)).simplified();
}

// A well sunk into the face: shadow along the top and left, light along the
// bottom and right, a dark floor.
void recess(QPainter &p, const QRectF &r, qreal radius, const QColor &floor, qreal depth = 2.0)
{
    // The outer shape grows by depth on every side, and its radius grows by the same amount, so
    // the corners stay concentric with the floor. The floor is painted over the middle afterwards,
    // which leaves a visible ring exactly depth wide. For example, a 48 x 20 well with depth 2
    // gets a 52 x 24 rim.
    QPainterPath outer;
    outer.addRoundedRect(r.adjusted(-depth, -depth, depth, depth), radius + depth, radius + depth);
    QLinearGradient rim(r.topLeft(), r.bottomRight());
    rim.setColorAt(0.0, QColor(30, 30, 30));
    rim.setColorAt(0.5, QColor(50, 50, 50));
    rim.setColorAt(1.0, QColor(96, 96, 96));
    p.fillPath(outer, rim);
    QPainterPath inner;
    inner.addRoundedRect(r, radius, radius);
    // The floor is darkened for its top 15 % and lightens towards the bottom, as if the shadow
    // fell in from above.
    QLinearGradient fl(r.topLeft(), r.bottomLeft());
    fl.setColorAt(0.0, floor.darker(125));
    fl.setColorAt(0.15, floor);
    fl.setColorAt(1.0, floor.lighter(112));
    p.fillPath(inner, fl);
}

// A plate raised from the face: light top-left, dark bottom-right.
void raise(QPainter &p, const QRectF &r, qreal radius, const QColor &top)
{
    QPainterPath edge;
    edge.addRoundedRect(r, radius, radius);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0.0, QColor(112, 112, 112));
    g.setColorAt(0.5, QColor(64, 64, 64));
    g.setColorAt(1.0, QColor(22, 22, 22));
    p.fillPath(edge, g);
    QPainterPath body;
    // The body is 1.5 px smaller on every side, so that much of the diagonal edge gradient stays
    // visible as the plate's bevel.
    body.addRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), radius, radius);
    QLinearGradient b(r.topLeft(), r.bottomLeft());
    b.setColorAt(0.0, top.lighter(110));
    b.setColorAt(1.0, top.darker(108));
    p.fillPath(body, b);
}

void knobWell(QPainter &p, QPointF c, qreal knobRadius, int ticks)
{
    // r is the radius of the well's floor. The rim is drawn 2 px beyond it, and the ticks start 3
    // px beyond it, so the rim never covers the scale.
    const qreal r = knobRadius + 7;
    // Scale: ticks from seven to five o'clock, as on the knob's travel.
    p.save();
    p.setPen(QPen(QColor(170, 170, 170), 1.2, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i <= ticks; ++i) {
        // Angles run from 225° down to -45°, a sweep of 270°. The sine is negated because image y
        // grows downward. With ticks = 20 there are 21 marks 13.5° apart; with 10 there are 11
        // marks 27° apart. Every fifth mark is long. ticks must not be zero, because it divides
        // here.
        const qreal a = (225.0 - 270.0 * i / ticks) * M_PI / 180.0;
        const qreal len = (i % 5 == 0) ? 6.0 : 3.5;
        const QPointF d(std::cos(a), -std::sin(a));
        p.drawLine(c + d * (r + 3), c + d * (r + 3 + len));
    }
    p.restore();
    QRadialGradient rim(c - QPointF(r * 0.3, r * 0.3), r * 1.6);
    rim.setColorAt(0.0, QColor(20, 20, 20));
    rim.setColorAt(0.6, QColor(40, 40, 40));
    rim.setColorAt(1.0, QColor(110, 110, 110));
    // After this point the painter keeps no pen and the floor brush. Later steps in drawSkin set
    // their own pen before drawing lines, or use fillPath, which ignores both pen and brush.
    p.setPen(Qt::NoPen);
    p.setBrush(rim);
    p.drawEllipse(c, r + 2, r + 2);
    QRadialGradient floor(c + QPointF(r * 0.25, r * 0.3), r * 1.2);
    floor.setColorAt(0.0, QColor(46, 46, 46));
    floor.setColorAt(1.0, QColor(26, 26, 26));
    p.setBrush(floor);
    p.drawEllipse(c, r, r);
}

void meterWell(QPainter &p, const QRectF &meter, const QString &channel)
{
    // The well is 5 px wider than the meter on every side. The scale is drawn outside it, 8 px
    // from the meter.
    recess(p, meter.adjusted(-5, -5, 5, 5), 3, QColor(30, 30, 32), 2.5);
    p.save();
    p.setPen(QPen(QColor(150, 150, 150), 1));
    // Only "L" puts the scale on the meter's right; any other channel puts it on the left. For the
    // L meter at x 77..96, the ticks start at x 104, and the long ones reach x 111.
    const bool left = channel == u"L"_s;
    for (int i = 0; i <= 10; ++i) {
        // There are eleven ticks at tenths of the height, counted up from the bottom; i = 5 on a
        // meter from 424 to 517 lands at y 470.5.
        const qreal y = meter.bottom() - meter.height() * i / 10.0;
        const qreal len = (i % 5 == 0) ? 7 : 4;
        const qreal x = left ? meter.right() + 8 : meter.left() - 8;
        p.drawLine(QPointF(x, y), QPointF(left ? x + len : x - len, y));
    }
    p.setPen(QColor(190, 190, 190));
    p.setFont(uiFont(10, true));
    // The label sits in a 14 px box 24 px above the meter, 10 px wider than the meter on each
    // side.
    p.drawText(QRectF(meter.left() - 10, meter.top() - 24, meter.width() + 20, 14),
               Qt::AlignCenter, channel);
    p.restore();
}

void screw(QPainter &p, QPointF c)
{
    // The gradient centre is shifted up and left, so the highlight falls on that side. A single
    // diagonal line forms the slot.
    QRadialGradient g(c - QPointF(1.5, 1.5), 6);
    g.setColorAt(0.0, QColor(150, 150, 150));
    g.setColorAt(1.0, QColor(50, 50, 50));
    p.setPen(QPen(QColor(24, 24, 24), 1));
    p.setBrush(g);
    p.drawEllipse(c, 4.5, 4.5);
    p.setPen(QPen(QColor(30, 30, 30), 1.4));
    p.drawLine(c + QPointF(-3, 2), c + QPointF(3, -2));
}

void grille(QPainter &p, const QRectF &area)
{
    p.save();
    p.setPen(Qt::NoPen);
    // Rows are 7 px apart, and both ends are inclusive. A 104 px high area gets 15 rows, at
    // offsets 0 to 98. Holes are centred up to the area's edge, so they can spill 2.1 px beyond
    // it.
    for (qreal y = area.top(); y <= area.bottom(); y += 7) {
        // Every other row is shifted half a pitch (3.5 px), giving a staggered pattern.
        const bool odd = int((y - area.top()) / 7) % 2;
        for (qreal x = area.left() + (odd ? 3.5 : 0); x <= area.right(); x += 7) {
            p.setBrush(QColor(26, 26, 26));
            p.drawEllipse(QPointF(x, y), 2.1, 2.1);
            p.setBrush(QColor(84, 84, 84));
            // A small lighter dot, set down and right in each hole, shows its lit lower edge.
            p.drawEllipse(QPointF(x + 0.6, y + 0.9), 0.7, 0.7);
        }
    }
    p.restore();
}

void engrave(QPainter &p, const QRectF &r, const QString &text, qreal px)
{
    p.save();
    p.setFont(uiFont(px, true));
    p.setPen(QColor(26, 26, 26));
    p.drawText(r, Qt::AlignCenter, text);
    p.setPen(QColor(96, 96, 96));
    // The lighter copy is drawn last, 0.8 px down and right. Only the dark upper-left edge of the
    // first copy shows, so the letters look cut into the face.
    p.drawText(r.translated(0.8, 0.8), Qt::AlignCenter, text);
    p.restore();
}

QImage drawSkin()
{
    // Three images are used. img starts as all key colour. shape is an unsmoothed mask of the
    // outline. art is the smoothed drawing. Only the mask decides which art pixels reach img, so
    // the border between player and key colour never gets blended pixels.
    QImage img(SkinWidth, SkinHeight, QImage::Format_RGB32);
    img.fill(Key);
    const QPainterPath body = outline();

    // The outline itself is hard-edged: a pixel is key colour or player, and
    // only the inside is antialiased.
    QImage shape(SkinWidth, SkinHeight, QImage::Format_Grayscale8);
    shape.fill(0);
    {
        QPainter sp(&shape);
        sp.setRenderHint(QPainter::Antialiasing, false);
        sp.fillPath(body, Qt::white);
    }

    QImage art(SkinWidth, SkinHeight, QImage::Format_RGB32);
    // Art outside the outline is painted too, but the mask drops it.
    art.fill(Face);
    {
        QPainter p(&art);
        p.setRenderHint(QPainter::Antialiasing);

        // Bevelled rim around the whole device.
        QLinearGradient rim(QPointF(0, 0), QPointF(SkinWidth, SkinHeight));
        rim.setColorAt(0.0, QColor(150, 150, 150));
        rim.setColorAt(0.45, QColor(84, 84, 84));
        rim.setColorAt(1.0, QColor(18, 18, 18));
        p.fillPath(body, rim);
        // The result is layered bands: 3 px of the diagonal light-to-dark rim, then 2 px of a
        // reversed gradient, and the plain face from 5 px in.
        const QPainterPath face1 = inset(body, 3);
        QLinearGradient rim2(QPointF(0, SkinHeight), QPointF(SkinWidth, 0));
        rim2.setColorAt(0.0, QColor(40, 40, 40));
        rim2.setColorAt(1.0, QColor(76, 76, 76));
        p.fillPath(face1, rim2);
        p.fillPath(inset(body, 5), Face);

        // Title strip: clock at the left, window buttons at the right.
        recess(p, QRectF(34, 18, 48, 20), 4, QColor(24, 26, 28));       // clock
        recess(p, QRectF(80, 15, 30, 28), 4, QColor(50, 50, 50), 1.2);  // view switch
        recess(p, QRectF(653, 15, 72, 28), 4, QColor(50, 50, 50), 1.2); // help, minimise, close
        // The crest carries the date.
        recess(p, QRectF(338, 12, 86, 22), 5, QColor(24, 26, 28));
        // The product caption sits on a raised name plate.
        raise(p, QRectF(258, 37, 246, 21), 4, QColor(66, 66, 66));
        // A fine groove under the title row.
        p.setPen(QPen(QColor(32, 32, 32), 1));
        p.drawLine(QPointF(24, 60.5), QPointF(738, 60.5));
        p.setPen(QPen(QColor(88, 88, 88), 1));
        p.drawLine(QPointF(24, 61.5), QPointF(738, 61.5));

        // The station display: picture window, transport and the labels.
        recess(p, QRectF(218, 186, 326, 190), 8, QColor(26, 30, 34), 3);
        // The wells are drawn in order, and a later well paints over an earlier one where they
        // overlap.
        recess(p, QRectF(324, 63, 108, 108), 6, QColor(30, 32, 34), 3);   // station picture
        recess(p, QRectF(256, 84, 65, 65), 8, QColor(50, 50, 50), 1.5);     // play / stop
        recess(p, QRectF(436, 84, 65, 65), 8, QColor(50, 50, 50), 1.5);     // record
        // Faint scan lines give the display glass some depth.
        p.save();
        // The clip sits 4 px inside the display floor on every side (floor 218..544 by 186..376),
        // so the lines and glare stay on the glass. The scan lines are nearly transparent, 3 px
        // apart. The glare covers the top 70 px and fades to nothing.
        p.setClipRect(QRectF(222, 190, 318, 182));
        p.setPen(QPen(QColor(255, 255, 255, 8), 1));
        for (int y = 190; y < 378; y += 3)
            p.drawLine(222, y, 540, y);
        QLinearGradient glare(QPointF(0, 190), QPointF(0, 260));
        glare.setColorAt(0.0, QColor(255, 255, 255, 22));
        glare.setColorAt(1.0, QColor(255, 255, 255, 0));
        p.fillRect(QRectF(222, 190, 318, 70), glare);
        p.restore();

        // Knobs: master volume and channel volume.
        knobWell(p, QPointF(128 + 36.5, 148 + 36.5), 36.5, 20);
        knobWell(p, QPointF(69 + 20.5, 216 + 20.5), 20.5, 10);

        // Booster, folder, update, memo and info buttons on small plates.
        recess(p, QRectF(204, 116, 57, 33), 4, QColor(50, 50, 50), 1.2);
        recess(p, QRectF(495, 116, 35, 35), 4, QColor(50, 50, 50), 1.2);
        recess(p, QRectF(540, 124, 41, 41), 5, QColor(50, 50, 50), 1.2);
        recess(p, QRectF(604, 164, 41, 41), 5, QColor(50, 50, 50), 1.2);
        recess(p, QRectF(660, 196, 41, 41), 5, QColor(50, 50, 50), 1.2);

        // The preset buttons climb down a stepped rail.
        QPainterPath rail;
        rail.moveTo(552, 214);
        rail.lineTo(735, 263);
        rail.lineTo(735, 299);
        rail.lineTo(552, 250);
        rail.closeSubpath();
        // The rail is a sloping quadrilateral. A lighter copy 1 px lower is painted first, so a
        // thin light line shows under the dark rail. The 1.2 px inset then fills the inside
        // lighter, leaving a dark border.
        p.fillPath(rail.translated(0, 1), QColor(90, 90, 90));
        p.fillPath(rail, QColor(40, 40, 40));
        p.fillPath(inset(rail, 1.2), QColor(52, 52, 52));

        // Speaker grilles either side.
        grille(p, QRectF(24, 300, 130, 104));
        grille(p, QRectF(608, 312, 128, 92));

        // Level meters.
        meterWell(p, QRectF(77, 424, 19, 93), u"L"_s);
        meterWell(p, QRectF(664, 424, 19, 93), u"R"_s);

        // The station list: filters, tools and the list in one sunk frame.
        recess(p, QRectF(178, 381, 406, 269), 6, QColor(46, 46, 46), 2);
        recess(p, QRectF(184, 432, 393, 137), 2, QColor(64, 64, 64), 1.5);
        p.setPen(QPen(QColor(30, 30, 30), 1));
        p.drawLine(QPointF(186, 403.5), QPointF(576, 403.5));

        // Lettering on the lower face.
        engrave(p, QRectF(20, 528, 150, 16), u"TONVISTA"_s, 11);
        engrave(p, QRectF(592, 528, 150, 16), u"STEREO RECEIVER"_s, 9);

        // Screws hold the front plate.
        for (QPointF c : {QPointF(22, 26), QPointF(740, 26), QPointF(24, 470), QPointF(738, 470),
                          QPointF(186, 640), QPointF(576, 640)})
            screw(p, c);
    }

    // Compose: player pixels inside the outline, key colour around it.
    for (int y = 0; y < SkinHeight; ++y) {
        const uchar *s = shape.constScanLine(y);
        const QRgb *a = reinterpret_cast<const QRgb *>(art.constScanLine(y));
        QRgb *d = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < SkinWidth; ++x) {
            if (!s[x])
                continue;
            // Setting the top byte makes the pixel opaque in the RGB32 target.
            QRgb px = a[x] | 0xFF000000u;
            // Nothing inside may take the key or the alternative key colour.
            if (QColor(px) == Key || QColor(px) == Forbidden)
                px = qRgb(qRed(px), qGreen(px) + 1, qBlue(px));
            d[x] = px;
        }
    }
    // The conversion drops the unused alpha byte and gives the 24-bit image the skin needs.
    return img.convertToFormat(QImage::Format_RGB888);
}

// Button pictures: light glyphs on transparent ground.

QImage canvas(int w, int h)
{
    // Every picture starts fully transparent, in premultiplied ARGB, so only the painted glyph is
    // opaque.
    QImage i(w, h, QImage::Format_ARGB32_Premultiplied);
    i.fill(Qt::transparent);
    return i;
}

const QColor Glyph(224, 224, 224);

QImage playPicture()
{
    QImage i = canvas(30, 30);
    QPainter p(&i);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath t;
    t.moveTo(8, 4);
    t.lineTo(26, 15);
    t.lineTo(8, 26);
    t.closeSubpath();
    p.fillPath(t, QColor(120, 230, 120));
    p.setPen(QPen(QColor(40, 90, 40), 1));
    // The 1 px outline is drawn over the fill, so it is half inside the triangle.
    p.drawPath(t);
    return i;
}

QImage stopPicture()
{
    QImage i = canvas(30, 30);
    QPainter p(&i);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Glyph);
    p.drawRoundedRect(QRectF(6.5, 6.5, 17, 17), 2, 2);
    return i;
}

QImage recordPicture()
{
    QImage i = canvas(30, 30);
    QPainter p(&i);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient centre at (12, 12) sits up and left of the ball's centre at (15, 15), placing
    // the highlight there.
    QRadialGradient g(QPointF(12, 12), 12);
    g.setColorAt(0.0, QColor(255, 110, 100));
    g.setColorAt(1.0, QColor(170, 20, 20));
    p.setPen(QPen(QColor(80, 10, 10), 1));
    p.setBrush(g);
    p.drawEllipse(QPointF(15, 15), 11, 11);
    p.setPen(Qt::white);
    p.setFont(uiFont(12, true));
    p.drawText(QRectF(0, 0, 30, 30), Qt::AlignCenter, u"R"_s);
    return i;
}

// The text is centred in a square of the given size. main uses this for "?" at 12 px in 14 px and
// for "i" at 18 px in 24 px.
QImage textPicture(int size, const QString &text, qreal px)
{
    QImage i = canvas(size, size);
    QPainter p(&i);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Glyph);
    p.setFont(uiFont(px, true));
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, text);
    return i;
}

QImage viewPicture()
{
    QImage i = canvas(14, 14);
    QPainter p(&i);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Glyph, 1.2));
    // The two squares are offset by 3 px, and the second one is dotted, suggesting a second view
    // behind the first.
    p.drawRect(QRectF(1.5, 1.5, 8, 8));
    p.setPen(QPen(Glyph, 1.2, Qt::DotLine));
    p.drawRect(QRectF(4.5, 4.5, 8, 8));
    return i;
}

QImage folderPicture()
{
    QImage i = canvas(20, 20);
    QPainter p(&i);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath f;
    f.moveTo(2, 5);
    f.lineTo(8, 5);
    f.lineTo(10, 7);
    f.lineTo(18, 7);
    f.lineTo(18, 16);
    f.lineTo(2, 16);
    f.closeSubpath();
    p.fillPath(f, QColor(230, 196, 92));
    p.setPen(QPen(QColor(120, 90, 20), 1));
    p.drawPath(f);
    return i;
}

QImage refreshPicture()
{
    QImage i = canvas(24, 24);
    QPainter p(&i);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Glyph, 2.2, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree. Two 150° arcs, starting at 40° and 220°, leave two 30°
    // gaps. The arrowheads sit at the arc starts: 40° on an 8 px radius around (12, 12) is near
    // (18.1, 6.9), beside the first triangle.
    p.drawArc(QRectF(4, 4, 16, 16), 40 * 16, 150 * 16);
    p.drawArc(QRectF(4, 4, 16, 16), 220 * 16, 150 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(Glyph);
    p.drawPolygon(QPolygonF({QPointF(20, 3), QPointF(21, 10), QPointF(14, 8)}));
    p.drawPolygon(QPolygonF({QPointF(4, 21), QPointF(3, 14), QPointF(10, 16)}));
    return i;
}

QImage memoPicture()
{
    QImage i = canvas(24, 24);
    QPainter p(&i);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 80, 40), 1));
    p.setBrush(QColor(246, 230, 140));
    p.drawRect(QRectF(5.5, 3.5, 13, 17));
    p.setPen(QPen(QColor(110, 100, 60), 1));
    // This draws four ruled lines, at y 8, 11, 14 and 17.
    for (int y = 8; y <= 17; y += 3)
        p.drawLine(8, y, 16, y);
    return i;
}

QImage globePicture(int size)
{
    QImage i = canvas(size, size);
    QPainter p(&i);
    p.setRenderHint(QPainter::Antialiasing);
    // The radius leaves 1.5 px for the stroke; size 14 gives r 5.5 around (7, 7). The inner
    // ellipse, 0.45 as wide, forms the meridians.
    const qreal r = size / 2.0 - 1.5;
    const QPointF c(size / 2.0, size / 2.0);
    p.setPen(QPen(QColor(140, 200, 255), 1.1));
    p.setBrush(QColor(40, 90, 150));
    p.drawEllipse(c, r, r);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r * 0.45, r);
    p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
    return i;
}

QImage editPicture()
{
    QImage i = canvas(18, 18);
    QPainter p(&i);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Glyph, 1));
    p.drawRect(QRectF(2.5, 3.5, 10, 12));
    p.setPen(QPen(QColor(240, 200, 80), 2.6, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(7, 12), QPointF(15, 3));
    return i;
}

QImage addPicture()
{
    QImage i = canvas(18, 18);
    QPainter p(&i);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 230, 120), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9, 3), QPointF(9, 15));
    p.drawLine(QPointF(3, 9), QPointF(15, 9));
    return i;
}

QPainterPath starPath(QPointF c, qreal outer, qreal inner)
{
    QPainterPath s;
    for (int k = 0; k < 10; ++k) {
        // Ten points alternate between outer and inner radius every 36°. Starting at -90° puts the
        // first point straight up in image coordinates, so the star has five points with one at
        // the top.
        const qreal a = (-90 + 36 * k) * M_PI / 180.0;
        const qreal r = (k % 2) ? inner : outer;
        const QPointF pt = c + QPointF(std::cos(a) * r, std::sin(a) * r);
        if (k == 0)
            s.moveTo(pt);
        else
            s.lineTo(pt);
    }
    s.closeSubpath();
    return s;
}

QImage favouritePicture()
{
    QImage i = canvas(18, 18);
    QPainter p(&i);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath s = starPath(QPointF(9, 9.5), 8, 3.4);
    p.fillPath(s, QColor(250, 210, 60));
    p.setPen(QPen(QColor(130, 100, 10), 0.8));
    p.drawPath(s);
    return i;
}

QImage arrowPicture(bool up)
{
    QImage i = canvas(10, 10);
    QPainter p(&i);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Glyph, 1));
    p.drawRect(QRectF(0.5, 0.5, 9, 9));
    // Both triangles stay inside the 9 px frame drawn above; up puts the tip at y 3, down at y 7.
    QPolygonF t = up ? QPolygonF({QPointF(2.5, 6.5), QPointF(7.5, 6.5), QPointF(5, 3)})
                     : QPolygonF({QPointF(2.5, 3.5), QPointF(7.5, 3.5), QPointF(5, 7)});
    p.setPen(Qt::NoPen);
    p.setBrush(Glyph);
    p.drawPolygon(t);
    return i;
}

QImage languagePicture()
{
    QImage i = canvas(16, 16);
    QPainter p(&i);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Glyph, 1));
    p.setBrush(QColor(90, 90, 90));
    p.drawRoundedRect(QRectF(1.5, 2.5, 13, 9), 3, 3);
    // The small triangle under the bubble forms its tail.
    p.drawPolygon(QPolygonF({QPointF(4, 11), QPointF(4, 14.5), QPointF(7.5, 11)}));
    return i;
}

QImage stationPicture()
{
    QImage i = canvas(24, 24);
    QPainter p(&i);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Glyph, 1.4));
    p.drawLine(QPointF(6, 8), QPointF(17, 3));
    p.setBrush(QColor(90, 90, 90));
    p.drawRoundedRect(QRectF(2.5, 8.5, 19, 12), 2, 2);
    p.setBrush(Glyph);
    p.drawEllipse(QPointF(8, 14.5), 3, 3);
    p.drawLine(QPointF(14, 12.5), QPointF(19, 12.5));
    p.drawLine(QPointF(14, 16.5), QPointF(19, 16.5));
    return i;
}

// The station editor's and add-station dialog's small buttons: a picture
// check and a stream test.
QImage checkPicture()
{
    QImage i = canvas(14, 14);
    QPainter p(&i);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 230, 120), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(2.5, 7.5), QPointF(5.5, 11), QPointF(11.5, 3)}));
    return i;
}

QImage testPicture()
{
    QImage i = canvas(14, 14);
    QPainter p(&i);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Glyph);
    p.drawPolygon(QPolygonF({QPointF(1.5, 5), QPointF(4, 5), QPointF(7.5, 2), QPointF(7.5, 12),
                             QPointF(4, 9), QPointF(1.5, 9)}));
    p.setPen(QPen(Glyph, 1.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(5, 3.5, 6, 7), -50 * 16, 100 * 16);
    p.drawArc(QRectF(4, 1.5, 9, 11), -50 * 16, 100 * 16);
    return i;
}

// The editor's rights: a closed lock for a catalogue station, an open one
// for an own station.
QImage lockPicture(bool open)
{
    QImage i = canvas(48, 48);
    QPainter p(&i);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Glyph, 4, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    // The shackle is the top half (0° to 180°) of this rectangle, whose vertical centre is y 18.
    // The closed lock draws legs at x 14 and 34 from y 18 down into the body. The open lock shifts
    // the arc 9 right and 3 up, and draws only its right leg, at x 43, so the left side hangs
    // free.
    const QRectF shackle(14, 6, 20, 24);
    if (open)
        p.drawArc(shackle.translated(9, -3), 0, 180 * 16);
    else
        p.drawArc(shackle, 0, 180 * 16);
    p.drawLine(QPointF(open ? 43 : 34, open ? 15 : 18), QPointF(open ? 43 : 34, open ? 20 : 24));
    if (!open)
        p.drawLine(QPointF(14, 18), QPointF(14, 24));
    // The gradient spans y 22 to 44, matching the body. The open lock is green, and the closed one
    // amber.
    QLinearGradient g(QPointF(0, 22), QPointF(0, 44));
    g.setColorAt(0.0, open ? QColor(120, 230, 120) : QColor(240, 200, 80));
    g.setColorAt(1.0, open ? QColor(40, 120, 40) : QColor(150, 100, 20));
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(8.5, 22.5, 31, 21), 3, 3);
    p.setBrush(QColor(50, 50, 50));
    p.drawEllipse(QPointF(24, 31), 3, 3);
    p.drawRect(QRectF(23, 32, 2, 6));
    return i;
}

// The list's rating pictures: k - 1 red stars of five, the others grey.
QImage ratingPicture(int red)
{
    QImage i = canvas(50, 10);
    QPainter p(&i);
    p.setRenderHint(QPainter::Antialiasing);
    // Stars with index below red are red; red 0 or less leaves all five grey, and 5 or more makes
    // all red. Stars are centred 10 px apart in the 50 px strip.
    for (int s = 0; s < 5; ++s)
        p.fillPath(starPath(QPointF(5 + 10 * s, 5.4), 4.8, 2.0),
                   s < red ? QColor(230, 40, 40) : QColor(140, 140, 140));
    return i;
}

bool save(const QImage &img, const QString &folder, const QString &name)
{
    // The format is always PNG, whatever the name's extension. On failure the full path goes to
    // stderr, and false comes back so the caller can go on.
    const QString path = folder + u'/' + name;
    if (!img.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets the tool run without a display, unless the caller has chosen a
    // platform. The application object is needed for font and text rendering.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // argc is checked only after the application is built, because Qt removes its own options from
    // argc and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // Each save is called before `&& ok` is evaluated, so every file is still attempted after an
    // earlier failure; ok just records that one failed.
    bool ok = save(drawSkin(), out, u"skin.png"_s);
    ok = save(playPicture(), out, u"play.png"_s) && ok;
    ok = save(stopPicture(), out, u"stop.png"_s) && ok;
    ok = save(recordPicture(), out, u"record.png"_s) && ok;
    ok = save(viewPicture(), out, u"view.png"_s) && ok;
    ok = save(textPicture(14, u"?"_s, 12), out, u"help.png"_s) && ok;
    ok = save(folderPicture(), out, u"folder.png"_s) && ok;
    ok = save(refreshPicture(), out, u"refresh.png"_s) && ok;
    ok = save(memoPicture(), out, u"memo.png"_s) && ok;
    ok = save(textPicture(24, u"i"_s, 18), out, u"info.png"_s) && ok;
    ok = save(globePicture(14), out, u"web.png"_s) && ok;
    ok = save(globePicture(16), out, u"country.png"_s) && ok;
    ok = save(languagePicture(), out, u"language.png"_s) && ok;
    ok = save(editPicture(), out, u"edit.png"_s) && ok;
    ok = save(addPicture(), out, u"add.png"_s) && ok;
    ok = save(favouritePicture(), out, u"favourite.png"_s) && ok;
    ok = save(arrowPicture(true), out, u"arrow_up.png"_s) && ok;
    ok = save(arrowPicture(false), out, u"arrow_down.png"_s) && ok;
    ok = save(stationPicture(), out, u"station.png"_s) && ok;
    ok = save(checkPicture(), out, u"check.png"_s) && ok;
    ok = save(testPicture(), out, u"test.png"_s) && ok;
    ok = save(lockPicture(false), out, u"user.png"_s) && ok;
    ok = save(lockPicture(true), out, u"admin.png"_s) && ok;
    for (int k = 1; k <= 6; ++k)
        ok = save(ratingPicture(k - 1), out, u"rating%1.png"_s.arg(k)) && ok;
    return ok ? 0 : 1;
}
