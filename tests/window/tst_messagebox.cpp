// Every message box of the program opens centred over the window that asked
// for it, with its real size, on the real window system, and shows its text
// as it stands.

#include "platform/shell/messagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace tonvista;

namespace {

enum class Asker { Window, Control, Dialog, HiddenWindow, NobodyWithActiveWindow, Nobody };

// Shows a box for owner with text; look sees it once it shows, then the
// box is closed.
void showBox(QWidget *owner, const QString &text, const std::function<void(const QMessageBox &)> &look)
{
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        look(*box);
        box->accept();
    });
    watch.start();
    (void)shell::MsgBox(owner, text, u"Verbindungsfehler!"_s, shell::MessageIcon::Error);
}

// Shows a box for owner and notes where it opened.
QRect openedAt(QWidget *owner)
{
    QRect frame;
    showBox(owner, u"Die Verbindung ist abgebrochen."_s,
            [&](const QMessageBox &box) { frame = box.frameGeometry(); });
    return frame;
}

QPoint screenCentre()
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    return {screen.x() + screen.width() / 2, screen.y() + screen.height() / 2};
}

QPoint centreOf(const QRect &r)
{
    return {r.x() + r.width() / 2, r.y() + r.height() / 2};
}

} // namespace

class tst_MessageBox final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void centredOverTheAsker_data()
    {
        QTest::addColumn<Asker>("asker");
        QTest::addColumn<QRect>("window"); // the main window, frameless as the player's
        QTest::newRow("main window") << Asker::Window << QRect(100, 150, 600, 500);
        QTest::newRow("main window in a corner") << Asker::Window << QRect(0, 0, 500, 400);
        QTest::newRow("a control of the window") << Asker::Control << QRect(150, 60, 460, 300);
        QTest::newRow("a dialog over the window") << Asker::Dialog << QRect(20, 20, 700, 600);
        QTest::newRow("window not shown yet") << Asker::HiddenWindow << QRect(0, 0, 500, 400);
        QTest::newRow("no owner: the active window") << Asker::NobodyWithActiveWindow << QRect(120, 200, 520, 400);
        QTest::newRow("no owner, no window") << Asker::Nobody << QRect();
    }

    void centredOverTheAsker()
    {
        QFETCH(Asker, asker);
        QFETCH(QRect, window);

        auto main = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        main->setGeometry(window);
        if (asker != Asker::HiddenWindow && asker != Asker::Nobody) {
            main->show();
            QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        }
        QWidget *owner = main.get();
        QPoint expected = centreOf(window);
        std::unique_ptr<QWidget> dialog;
        switch (asker) {
        case Asker::Window:
            break;
        case Asker::Control:
            owner = new QPushButton(u"Play"_s, main.get());
            owner->setGeometry(10, 10, 80, 30);
            owner->show();
            break;
        case Asker::Dialog:
            dialog = std::make_unique<QWidget>(main.get(), Qt::Dialog | Qt::FramelessWindowHint);
            dialog->setGeometry(420, 380, 340, 260);
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
            owner = dialog.get();
            expected = QPoint(420 + 170, 380 + 130);
            break;
        case Asker::HiddenWindow:
            // It will show centred on the screen.
            expected = screenCentre();
            break;
        case Asker::NobodyWithActiveWindow:
            main->activateWindow();
            QTRY_VERIFY(main->isActiveWindow());
            owner = nullptr;
            break;
        case Asker::Nobody:
            owner = nullptr;
            main.reset();
            QTRY_VERIFY(!QApplication::activeWindow());
            expected = screenCentre();
            break;
        }

        const QRect frame = openedAt(owner);
        QVERIFY(frame.isValid());
        const QPoint shown = centreOf(frame);
        QVERIFY2(std::abs(shown.x() - expected.x()) <= 1 && std::abs(shown.y() - expected.y()) <= 1,
                 qPrintable(u"box %1,%2 %3x%4, centre %5,%6, expected %7,%8"_s.arg(frame.x()).arg(frame.y())
                                .arg(frame.width()).arg(frame.height()).arg(shown.x()).arg(shown.y())
                                .arg(expected.x()).arg(expected.y())));
    }

    void neverOffTheScreen()
    {
        // A window pushed against the bottom right corner: the box stays whole.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget main(nullptr, Qt::FramelessWindowHint);
        main.setGeometry(screen.right() - 120, screen.bottom() - 80, 160, 100);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        const QRect frame = openedAt(&main);
        QVERIFY(frame.isValid());
        QVERIFY2(screen.contains(frame), qPrintable(u"%1,%2 %3x%4"_s.arg(frame.x()).arg(frame.y())
                                                        .arg(frame.width()).arg(frame.height())));
    }
    void quotedNamesShowAsTyped()
    {
        const QString text =
            u"Der Radiosender \"<img src=\"file:///tmp/x.png\"><b>x</b>\" wurde erfolgreich hinzugef\u00fcgt."_s;
        QString shown;
        Qt::TextFormat format = Qt::AutoText;
        showBox(nullptr, text, [&](const QMessageBox &box) {
            shown = box.text();
            format = box.textFormat();
        });
        QCOMPARE(shown, text);
        QCOMPARE(format, Qt::PlainText);
    }
};

QTEST_MAIN(tst_MessageBox)
#include "tst_messagebox.moc"
