// Three knobs on a real X server, read back from the screen: the window
// region, the disc, the rim and the dot where the geometry puts them.

#include "tests/knob/knobtesthost.h"

#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

using namespace Qt::StringLiterals;

class tst_KnobScreenshot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void knobsAtZeroHalfAndMax();
};

void tst_KnobScreenshot::knobsAtZeroHalfAndMax()
{
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);

    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    QPalette green = window.palette();
    green.setColor(QPalette::Window, QColor(0, 255, 0));
    window.setPalette(green);
    window.setAutoFillBackground(true);
    window.setGeometry(40, 40, 280, 100);

    struct Case { qint16 value; QPoint dot; };
    const Case cases[] = {{0, {14, 52}}, {50, {34, 7}}, {99, {52, 52}}};
    QList<Knob *> knobs;
    for (const Case &c : cases) {
        auto *knob = new Knob(&window);
        knob->UserControl_ReadProperties(MapBag({{u"max"_s, 99}, {u"value"_s, c.value}, {u"backcolor"_s, 0x404040},
                                                 {u"buttoncolor"_s, 0}, {u"pointcolor"_s, 0xE0E0E0},
                                                 {u"bordercolor"_s, 0xE0E0E0}}));
        knob->setGeometry(10 + 90 * int(knobs.size()), 10, 73, 73);
        knobs.append(knob);
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const auto shot = [&window] { return window.screen()->grabWindow(window.winId()).toImage(); };
    // Wait for the knobs' first paint to reach the screen.
    QTRY_VERIFY(dotBox(shot(), knobs.last()->pos(), 73, 4).isValid());
    const QImage image = shot();

    for (qsizetype i = 0; i < knobs.size(); ++i) {
        const QPoint origin = knobs[i]->pos();
        const auto colour = [&](int x, int y) { return image.pixel(origin + QPoint(x, y)) & 0xFFFFFF; };
        const QString where = u"knob at %1"_s.arg(cases[i].value);
        QCOMPARE(knobs[i]->size(), QSize(73, 73));
        QCOMPARE(dotBox(image, origin, 73, 4), QRect(cases[i].dot, QSize(7, 7)));
        QCOMPARE(colour(36, 36), 0u);             // disc
        QCOMPARE(colour(36 + 34, 36), 0xE0E0E0u); // rim
        QCOMPARE(colour(36, 36 - 34), 0xE0E0E0u);
        // Outside the round region the window shows through.
        for (const QPoint corner : {QPoint(0, 0), QPoint(72, 0), QPoint(0, 72), QPoint(72, 72)})
            QVERIFY2(colour(corner.x(), corner.y()) == 0x00FF00u, qPrintable(where));
    }
}

QTEST_MAIN(tst_KnobScreenshot)
#include "tst_knob_screenshot.moc"
