// The knob's pictures and geometry, and the rim and blend primitives.

#include "tests/knob/knobtesthost.h"

#include "knob/aacircle.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>
#include <QtCore/QScopeGuard>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

namespace {

// A shown knob with the main window's colours (black disc, light dot) and
// the background given, `side` pixels wide.
struct ShownKnob
{
    ShownKnob(QSize size, qint16 max, qint16 value, TestSite *site = nullptr)
        : knob(&window, site)
    {
        window.resize(200, 200);
        knob.UserControl_ReadProperties(MapBag({{u"Max"_s, max}, {u"Value"_s, value}, {u"BackColor"_s, 0x404040},
                                                {u"ButtonColor"_s, 0}, {u"PointColor"_s, 0xE0E0E0},
                                                {u"BorderColor"_s, 0}}));
        knob.resize(size);
        window.show();
    }

    QWidget window;
    Knob knob;
};

QRgb at(const QImage &image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}

} // namespace

class tst_KnobDrawing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void squaresToAnOddSize_data();
    void squaresToAnOddSize();
    void dotPosition_data();
    void dotPosition();
    void maxZeroShowsTheStart();
    void rimAroundTheDisc_data();
    void rimAroundTheDisc();
    void systemColoursDrawAsThemeColours();
    void paintRebuildsOnlyAtDesignTime_data();
    void paintRebuildsOnlyAtDesignTime();
    void colourSetterRebuilds();

    void blendColors_data();
    void blendColors();
    void rimWeights_data();
    void rimWeights();
    void rimStaysInsideThePicture();
    void rimDefaults();
};

void tst_KnobDrawing::squaresToAnOddSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("dot");
    QTest::newRow("1095 twips") << QSize(73, 73) << 73 << 7;
    QTest::newRow("615 twips") << QSize(41, 41) << 41 << 5;
    QTest::newRow("630 twips, even") << QSize(42, 42) << 43 << 5;
    QTest::newRow("150 twips") << QSize(10, 10) << 19 << 3;
    QTest::newRow("900 x 600 twips") << QSize(60, 40) << 61 << 7;
}

void tst_KnobDrawing::squaresToAnOddSize()
{
    QFETCH(QSize, size);
    QFETCH(int, side);
    QFETCH(int, dot);
    ShownKnob shown(size, 99, 0);
    QCOMPARE(shown.knob.size(), QSize(side, side));

    const QRegion region = shown.knob.mask();
    QVERIFY(region.contains(QPoint(side / 2, side / 2)));
    QVERIFY(region.contains(QPoint(side / 2, 1)));
    QVERIFY(region.contains(QPoint(side - 2, side / 2)));
    QVERIFY2(!region.contains(QPoint(0, 0)), "the corners show the host's background");
    QVERIFY(!region.contains(QPoint(side - 1, side - 1)));

    const QImage image = shown.knob.grab().toImage();
    QCOMPARE(dotBox(image, {}, side).size(), QSize(dot, dot));
}

void tst_KnobDrawing::dotPosition_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("value");
    QTest::addColumn<QPoint>("topLeft");
    QTest::newRow("73 at 0") << 73 << 0 << QPoint(14, 52);
    QTest::newRow("73 at 99") << 73 << 99 << QPoint(52, 52);
    QTest::newRow("73 at 50") << 73 << 50 << QPoint(34, 7);
    QTest::newRow("41 at 0") << 41 << 0 << QPoint(9, 27);
    QTest::newRow("41 at 99") << 41 << 99 << QPoint(27, 27);
    QTest::newRow("41 at 50") << 41 << 50 << QPoint(18, 5);
}

void tst_KnobDrawing::dotPosition()
{
    QFETCH(int, side);
    QFETCH(int, value);
    QFETCH(QPoint, topLeft);
    ShownKnob shown(QSize(side, side), 99, qint16(value));
    const QImage image = shown.knob.grab().toImage();
    QCOMPARE(dotBox(image, {}, side).topLeft(), topLeft);

    // Setting the value later moves the dot the same way.
    ShownKnob turned(QSize(side, side), 99, 0);
    turned.knob.setValue(qint16(value));
    QCOMPARE(dotBox(turned.knob.grab().toImage(), {}, side).topLeft(), topLeft);
}

void tst_KnobDrawing::maxZeroShowsTheStart()
{
    ShownKnob shown(QSize(73, 73), 0, 0);
    shown.knob.setValue(5);
    QCOMPARE(dotBox(shown.knob.grab().toImage(), {}, 73).topLeft(), QPoint(14, 52));
}

void tst_KnobDrawing::rimAroundTheDisc_data()
{
    // One row from the centre (36, 36) of a 73-pixel knob to the right; the
    // rim lies between 32 and 36 pixels from the centre.
    QTest::addColumn<OLE_COLOR>("back");
    QTest::addColumn<OLE_COLOR>("button");
    QTest::addColumn<OLE_COLOR>("border");
    QTest::addColumn<QList<int>>("grey"); // at distances 31 to 36
    QTest::newRow("full ring") << OLE_COLOR(0x404040) << OLE_COLOR(0) << OLE_COLOR(0xFFFFFF)
                               << QList<int>{0, 0, 128, 255, 159, 64};
    QTest::newRow("smooth edge only") << OLE_COLOR(0) << OLE_COLOR(0xFFFFFF) << OLE_COLOR(0xFFFFFF)
                                      << QList<int>{255, 255, 255, 255, 128, 0};
}

void tst_KnobDrawing::rimAroundTheDisc()
{
    QFETCH(OLE_COLOR, back);
    QFETCH(OLE_COLOR, button);
    QFETCH(OLE_COLOR, border);
    QFETCH(QList<int>, grey);
    QWidget window;
    Knob knob(&window);
    knob.UserControl_ReadProperties(MapBag({{u"BackColor"_s, back}, {u"ButtonColor"_s, button},
                                            {u"PointColor"_s, button}, {u"BorderColor"_s, border}}));
    knob.resize(73, 73);
    window.show();
    const QImage image = knob.grab().toImage();
    QList<int> row;
    for (int distance = 31; distance <= 36; ++distance)
        row.append(int(at(image, 36 + distance, 36) & 0xFF));
    QCOMPARE(row, grey);
}

void tst_KnobDrawing::systemColoursDrawAsThemeColours()
{
    // A theme of known colours: button face RGB(0x12,0x34,0x56), button
    // text RGB(0xAB,0xCD,0xEF).
    const QPalette before = QGuiApplication::palette();
    QPalette theme = before;
    theme.setColor(QPalette::Button, QColor(0x12, 0x34, 0x56));
    theme.setColor(QPalette::ButtonText, QColor(0xAB, 0xCD, 0xEF));
    QGuiApplication::setPalette(theme);
    const auto restore = qScopeGuard([&] { QGuiApplication::setPalette(before); });
    const OLE_COLOR face = 0x563412;
    const OLE_COLOR text = 0xEFCDAB;
    QWidget window;
    Knob knob(&window);
    // Button face around and on the disc, button text for the rim.
    knob.UserControl_ReadProperties(MapBag({{u"ButtonColor"_s, 0x8000000Fu}, {u"BorderColor"_s, 0x80000012u}}));
    knob.resize(73, 73);
    window.show();
    const QImage image = knob.grab().toImage();
    QCOMPARE(Rundial::RgbToOle(at(image, 36, 36)), face);
    QCOMPARE(Rundial::RgbToOle(at(image, 36 + 34, 36)), text);
    // Half way from face to text, each channel cut down: 0x5E, 0x80, 0xA2.
    QCOMPARE(Rundial::RgbToOle(at(image, 36 + 35, 36)), OLE_COLOR(0xA2805E));
}

void tst_KnobDrawing::paintRebuildsOnlyAtDesignTime_data()
{
    QTest::addColumn<bool>("userMode");
    QTest::addColumn<int>("side");
    QTest::newRow("design time") << false << 43;
    QTest::newRow("run time") << true << 42;
}

void tst_KnobDrawing::paintRebuildsOnlyAtDesignTime()
{
    QFETCH(bool, userMode);
    QFETCH(int, side);
    TestSite site;
    site.userMode = userMode;
    ShownKnob shown(QSize(73, 73), 99, 0, &site);
    shown.knob.resize(42, 42);
    (void)shown.knob.grab();
    QCOMPARE(shown.knob.width(), side);
}

void tst_KnobDrawing::colourSetterRebuilds()
{
    ShownKnob shown(QSize(73, 73), 99, 0);
    shown.knob.resize(42, 42);
    shown.knob.setValue(50);
    shown.knob.setMax(98);
    QCOMPARE(shown.knob.width(), 42);
    shown.knob.setPointColor(0xFFFFFF);
    QCOMPARE(shown.knob.size(), QSize(43, 43));
}

void tst_KnobDrawing::blendColors_data()
{
    QTest::addColumn<qint32>("back");
    QTest::addColumn<qint32>("fore");
    QTest::addColumn<qint32>("weight");
    QTest::addColumn<qint32>("expected");
    QTest::newRow("weight 0 keeps the back") << 0x102030 << 0xFFFFFF << 0 << 0x102030;
    QTest::newRow("weight 255 takes the fore") << 0x102030 << 0xFFFFFF << 255 << 0xFFFFFF;
    QTest::newRow("half of white on black") << 0 << 0xFFFFFF << 128 << 0x808080;
    // 200 + (-100 * 128) \ 255: the division truncates toward zero.
    QTest::newRow("darker fore truncates toward zero") << 0x0000C8 << 0x000064 << 128 << 0x000096;
    QTest::newRow("channels apart") << 0x0000FF << 0xFF0000 << 64 << 0x4000BF;
    // The channels of a system colour come out negative; where a mixed
    // channel stays below 0 there is no colour, and the pixel turns black.
    QTest::newRow("system colour gives black") << qint32(0x8000000Fu) << 0xFFFFFF << 64 << 0;
}

void tst_KnobDrawing::blendColors()
{
    QFETCH(qint32, back);
    QFETCH(qint32, fore);
    QFETCH(qint32, weight);
    QFETCH(qint32, expected);
    QCOMPARE(Rundial::BlendColors(back, fore, weight), expected);
}

void tst_KnobDrawing::rimWeights_data()
{
    // White on black, so each pixel's grey is its weight.
    QTest::addColumn<float>("radius");
    QTest::addColumn<QList<int>>("grey"); // pixels 0..12 of row 5, centre (5, 5)
    QTest::newRow("whole radius") << 5.0f << QList<int>{255, 128, 0, 0, 0, 0, 0, 0, 0, 128, 255, 128, 0};
    QTest::newRow("half radius") << 4.5f << QList<int>{191, 191, 64, 0, 0, 0, 0, 0, 64, 191, 191, 64, 0};
}

void tst_KnobDrawing::rimWeights()
{
    QFETCH(float, radius);
    QFETCH(QList<int>, grey);
    Rundial::Picture picture{QImage(20, 20, QImage::Format_RGB32), 0, 0};
    picture.image.fill(Qt::black);
    Rundial::DrawAntialiasedCircle(picture, 5, 5, radius, 2, float(0xFFFFFF));
    QList<int> row;
    for (int x = 0; x <= 12; ++x)
        row.append(qRed(picture.image.pixel(x, 5)));
    QCOMPARE(row, grey);
}

void tst_KnobDrawing::rimStaysInsideThePicture()
{
    Rundial::Picture picture{QImage(8, 8, QImage::Format_RGB32), 0, 0};
    picture.image.fill(Qt::black);
    Rundial::DrawAntialiasedCircle(picture, 7, 7, 6, 2, float(0xFFFFFF));
    QCOMPARE(qRed(picture.image.pixel(7, 1)), 255);
    QCOMPARE(qRed(picture.image.pixel(7, 7)), 0);
}

void tst_KnobDrawing::rimDefaults()
{
    // A negative colour draws in the picture's fore colour, a negative
    // half-width as one pixel.
    Rundial::Picture picture{QImage(20, 20, QImage::Format_RGB32), 0x0000FF, 0};
    picture.image.fill(Qt::black);
    Rundial::DrawAntialiasedCircle(picture, 10, 10, 5, -1, -1);
    QCOMPARE(picture.image.pixel(15, 10) & 0xFFFFFF, qRgb(255, 0, 0) & 0xFFFFFF);
    QCOMPARE(picture.image.pixel(16, 10) & 0xFFFFFF, 0u);
    QCOMPARE(picture.image.pixel(14, 10) & 0xFFFFFF, 0u);
}

QTEST_MAIN(tst_KnobDrawing)
#include "tst_knob_drawing.moc"
