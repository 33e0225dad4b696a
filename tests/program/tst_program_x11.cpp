#include <QGuiApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>

// The real program, started as a user starts it, on a display of its own.
class tst_ProgramX11 final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsShapedWithItsSkin()
    {
        const QString bin = qEnvironmentVariable("TONVISTA_BIN_DIR");
        const QString source = qEnvironmentVariable("TONVISTA_SOURCE_DIR");
        QVERIFY(!bin.isEmpty() && !source.isEmpty());
        const QImage skin(source + u"/resources/skin/skin.png");
        QVERIFY(!skin.isNull());

        // The test's HOME is fresh: the program starts as on a first start.
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(bin + u"/tonvista", {});
        QVERIFY(program.waitForStarted());

        QScreen *screen = QGuiApplication::primaryScreen();
        const QSize size = screen->size();
        // The window centres itself on the screen at its first showing.
        const QPoint origin((size.width() - skin.width()) / 2, (size.height() - skin.height()) / 2);
        const QPoint facePoint(381, 340); // the display, below its texts
        const QRgb faceColour = skin.pixel(facePoint);

        QImage shot;
        for (int waited = 0; waited < 20000; waited += 200) {
            shot = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
            if (shot.pixel(origin + facePoint) == faceColour)
                break;
            QTest::qWait(200);
        }
        if (shot.pixel(origin + facePoint) != faceColour)
            shot.save(QDir::homePath() + u"/../tst_program_x11-shot.png");
        QCOMPARE(QColor(shot.pixel(origin + facePoint)), QColor(faceColour));

        // Around the outline the key colour is cut away: the root window's
        // black shows, not the skin's RGB(0,0,13).
        QCOMPARE(QColor(skin.pixel(1, 1)), QColor(0, 0, 13));
        QCOMPARE(QColor(shot.pixel(origin + QPoint(1, 1))), QColor(Qt::black));
        QCOMPARE(QColor(shot.pixel(origin + QPoint(skin.width() - 2, skin.height() - 2))),
                 QColor(Qt::black));

        program.terminate();
        QVERIFY(program.waitForFinished(10000));
    }
};

QTEST_MAIN(tst_ProgramX11)
#include "tst_program_x11.moc"
