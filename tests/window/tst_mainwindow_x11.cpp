#include "player/frmnetradio.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tonvista;

// The real window on a real X server: shaped by its key colour, skin on its face.
class tst_MainWindowX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shapedOnScreen();
};

void tst_MainWindowX11::shapedOnScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    const QPoint at(100, 100);
    const QImage before = screen->grabWindow(0).toImage();

    frmNetRadio w;
    w.sizeToPicture();
    w.ApplyTransparentColor(frmNetRadio::keyColour());
    w.show();
    w.move(at);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_COMPARE(w.pos(), at);
    const QImage skin = w.skinPicture().toImage();
    // Wait for the server to show the first paint.
    QImage after;
    QTRY_VERIFY((after = screen->grabWindow(0).toImage()).pixelColor(at + QPoint(20, 300))
                == skin.pixelColor(20, 300));

    // The corner shows what was behind the window, not the key colour.
    for (QPoint corner : {QPoint(1, 1), QPoint(760, 663)}) {
        const QPoint p = at + corner;
        QCOMPARE(after.pixelColor(p), before.pixelColor(p));
        QVERIFY(after.pixelColor(p) != frmNetRadio::keyColour());
    }
    // The face shows the skin where no control lies.
    for (QPoint face : {QPoint(20, 300), QPoint(740, 360), QPoint(380, 640)}) {
        QVERIFY(!w.childAt(face));
        QCOMPARE(after.pixelColor(at + face), skin.pixelColor(face));
    }
}

QTEST_MAIN(tst_MainWindowX11)
#include "tst_mainwindow_x11.moc"
