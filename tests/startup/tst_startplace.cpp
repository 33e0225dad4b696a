// Where the real program's main window first shows, on a screen of its own
// at the scale factor its registration gives: centred where it fits, and
// its clock and help, minimise and close buttons always on the screen.

#include "player/frmnetradio.h"
#include "app/startup.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tonvista;

class tst_StartPlace final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void titleRowOnTheScreen()
    {
        MainProgram program;
        QCOMPARE(program.InitMainWindow(), MainProgram::Outcome::Running);
        frmNetRadio &window = program.window();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QRect area = window.screen()->availableGeometry();
        const QRect placed = window.frameGeometry();
        // Which way the window fits the area, as the registration expects.
        const bool wide = placed.width() <= area.width();
        const bool tall = placed.height() <= area.height();
        QCOMPARE(QString(wide && tall ? u"both"_s : wide ? u"width"_s : tall ? u"height"_s : u"none"_s),
                 qEnvironmentVariable("TONVISTA_EXPECT_FIT"));

        for (const char16_t *name : {u"lblZeit", u"MyButton7", u"Command4", u"Command2"}) {
            const auto *control = window.ctl<QWidget>(QStringView(name));
            QVERIFY(control);
            const QRect global(control->mapToGlobal(QPoint()), control->size());
            QVERIFY2(area.contains(global),
                     qPrintable(u"%1 at %2,%3 %4x%5 outside %6,%7 %8x%9"_s.arg(QStringView(name))
                                    .arg(global.x()).arg(global.y()).arg(global.width()).arg(global.height())
                                    .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height())));
        }
        // Along a way it fits, the window stands in the middle.
        QRect centred = placed;
        centred.moveCenter(area.center());
        if (wide)
            QCOMPARE(placed.x(), centred.x());
        if (tall)
            QCOMPARE(placed.y(), centred.y());
    }
};

QTEST_MAIN(tst_StartPlace)
#include "tst_startplace.moc"
