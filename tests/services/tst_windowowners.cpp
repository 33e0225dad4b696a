// The program's windows as the window system sees them, under a window
// manager: a window shown with the main window as owner names it as its
// transient owner; one shown without owner is a top-level window of its
// own, which a click brings to the front.

#include "servicesfixture.h"

#include "platform/controls/mybutton.h"
#include "platform/net/httpget.h"
#include "player/frmnetradio.h"
#include "player/frmstatus.h"
#include "app/startup.h"
#include "catalogue/stationbrowser.h"
#include "services/stationeditor.h"
#include "services/frmmerkzettel.h"
#include "tests/support/fakeinput.h"
#include "tests/support/website.h"
#include "tests/support/x11windows.h"

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tonvista;
using namespace servicesfixture;
using tonvista::testsupport::FakeInput;
using tonvista::testsupport::Website;
using tonvista::testsupport::X11Windows;

namespace {

// "main window", "none" or the id of the window named.
QString ownerName(const std::optional<WId> &owner, WId mainWindow)
{
    if (!owner)
        return u"none"_s;
    return *owner == mainWindow ? u"main window"_s : u"window 0x"_s + QString::number(*owner, 16);
}

// Notes a mouse button going up over the widget.
class ReleaseSeen final : public QObject
{
public:
    explicit ReleaseSeen(QWidget *widget) { widget->installEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            seen = true;
        return QObject::eventFilter(watched, event);
    }
};

// Notes each time the window gets the keyboard from the window system.
class FocusSeen final : public QObject
{
public:
    explicit FocusSeen(QWindow *window) { window->installEventFilter(this); }
    int times = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn)
            ++times;
        return QObject::eventFilter(watched, event);
    }
};

// The visible station editor, nullptr when none shows.
frmBearbeiten *shownEditor()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *e = qobject_cast<frmBearbeiten *>(w); e && e->isVisible())
            return e;
    }
    return nullptr;
}

QPoint centreOf(const QWidget *w)
{
    return w->mapToGlobal(w->rect().center());
}

} // namespace

class tst_WindowOwners final : public QObject
{
    Q_OBJECT

private:
    Website m_site;
    X11Windows m_x;
    std::unique_ptr<MainProgram> m_program;

    frmNetRadio &window() const { return m_program->window(); }

    void start()
    {
        m_program = std::make_unique<MainProgram>();
        QCOMPARE(m_program->InitMainWindow(), MainProgram::Outcome::Running);
        // The catalogue check at start is another test's.
        window().ctl<QTimer>(u"Timer3")->stop();
        window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        QTRY_VERIFY_WITH_TIMEOUT(managed(&window()), 20000);
    }

    // The window manager lists the window among the ones it stacks.
    bool managed(const QWidget *w) const { return m_x.stacking().contains(w->winId()); }

    // True when upper is stacked above lower.
    bool above(const QWidget *upper, const QWidget *lower) const
    {
        const QList<WId> order = m_x.stacking();
        const qsizetype u = order.indexOf(upper->winId());
        const qsizetype l = order.indexOf(lower->winId());
        return u >= 0 && l >= 0 && u > l;
    }

    struct Seen {
        QString name = u"<nothing shown>"_s;
        QString owner;
        QPoint offCentre; // of its middle from the main window's
    };

    // Opens the window as its opener does; modal ones are looked at from
    // within their own event loop and closed.
    Seen open(const QString &opener)
    {
        Seen seen;
        const auto look = [&](QWidget *shown) {
            (void)QTest::qWaitForWindowExposed(shown);
            seen = {shown->objectName(), ownerName(m_x.transientFor(shown->winId()), window().winId()),
                    shown->geometry().center() - window().geometry().center()};
        };
        QObject modalOnly; // the look goes with this call
        QTimer::singleShot(0, &modalOnly, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            look(modal);
            if (auto *form = qobject_cast<FormDialog *>(modal))
                form->unload();
            else
                modal->close();
        });
        if (opener == u"tmrUpdate") {
            auto *timer = window().ctl<QTimer>(u"tmrUpdate");
            for (int tick = 0; tick < 3; ++tick)
                QMetaObject::invokeMethod(timer, "timeout");
        } else if (opener == u"Image1") {
            QTest::mouseClick(window().ctl<QWidget>(u"Image1"), Qt::LeftButton);
        } else if (opener == u"lblSong") {
            auto *title = window().ctl<QLabel>(u"lblSong");
            title->setText(u"Artist - Song"_s);
            QTest::mouseClick(title, Qt::RightButton);
            if (frmMerkzettel *memo = frmMerkzettel::loaded())
                look(memo);
        } else if (opener == u"MarkiertBearbeiten") {
            for (QAction *entry : m_program->browser()->stationMenu()->actions()) {
                if (entry->objectName() == opener)
                    entry->trigger();
            }
            if (frmBearbeiten *editor = shownEditor())
                look(editor);
        } else if (opener == u"popup") {
            frmStatus::showMessage(&window(), u"\nStatus"_s, frmStatus::Timer::Off);
            if (frmStatus *popup = frmStatus::loaded())
                look(popup);
        } else {
            QTest::mouseClick(window().ctl<MyButton>(opener), Qt::LeftButton);
        }
        return seen;
    }

private Q_SLOTS:
    void initTestCase()
    {
        MessageLog::answerUnexpected();
        QVERIFY2(m_x.isOpen(), "no display");
        QVERIFY2(m_x.waitForWindowManager(1ms), "no window manager");
        net::setTimeouts({2s, 2s, 5s});
        QVERIFY(m_site.start());
        m_site.setVersion("99.0.0");
        m_site.useForProgram();
    }

    void init() { makeWorkingCatalogue(); }

    void cleanup()
    {
        if (frmMerkzettel *memo = frmMerkzettel::loaded())
            memo->unload();
        closePopup();
        m_program.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void transientOwner_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("owner");
        const QString main = u"main window"_s;
        QTest::newRow("editor from the station picture") << u"Image1"_s << u"frmBearbeiten"_s << main;
        QTest::newRow("editor from its button") << u"MyButton5"_s << u"frmBearbeiten"_s << main;
        QTest::newRow("add-station dialog") << u"MyButton4"_s << u"frmAddSender"_s << main;
        QTest::newRow("info window") << u"MyButton6"_s << u"frmInfo"_s << main;
        QTest::newRow("update notice") << u"tmrUpdate"_s << u"frmUpdate"_s << main;
        QTest::newRow("preset assignment") << u"btnFestsender"_s << u"frmFestsender"_s << main;
        QTest::newRow("preset editor") << u"btnMemoB"_s << u"frmFestsenderBearbeiten"_s << main;
        QTest::newRow("memo list from its button") << u"btnMekzettel"_s << u"frmMerkzettel"_s << main;
        QTest::newRow("popup of the favourite button") << u"btnFavorit"_s << u"frmStatus"_s << main;
        QTest::newRow("memo list from the title") << u"lblSong"_s << u"frmMerkzettel"_s << u"none"_s;
        QTest::newRow("popup without owner") << u"popup"_s << u"frmStatus"_s << u"none"_s;
        QTest::newRow("editor from the station menu") << u"MarkiertBearbeiten"_s << u"frmBearbeiten"_s << u"none"_s;
    }
    void transientOwner()
    {
        QFETCH(QString, opener);
        QFETCH(QString, shown);
        QFETCH(QString, owner);
        const MessageLog boxes; // the add-station dialog finds no free row
        start();
        const Seen seen = open(opener);
        QCOMPARE(seen.name, shown);
        QCOMPARE(seen.owner, owner);
        // Centred over the main window, give or take the window manager's
        // frame around it.
        QVERIFY2(seen.offCentre.manhattanLength() < 40,
                 qPrintable(u"%1, %2 off the middle"_s.arg(seen.offCentre.x()).arg(seen.offCentre.y())));
    }

    // Moves the main window 400 pixels left, as the user would drag it, and
    // returns once it and the other window stand where Qt has them.
    void moveMainWindowLeft(const QWidget *other)
    {
        const QPoint to = window().pos() - QPoint(400, 0);
        window().move(to);
        QTRY_COMPARE_WITH_TIMEOUT(window().pos(), to, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_x.screenPosition(window().winId()), to, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_x.screenPosition(other->winId()), other->geometry().topLeft(), 20000);
    }

    // A point of the main window's bare face on the screen, with a margin
    // all round that is face too (no control, not cut away, not covered by
    // other); nothing when there is none.
    std::optional<QPoint> bareFace(const QWidget *other) const
    {
        const QRect screen = window().screen()->availableGeometry();
        const QRegion mask = window().mask();
        for (int y = 100; y < window().height() - 100; y += 8) {
            for (int x = 16; x < window().width() - 16; x += 8) {
                const QRect around(x - 8, y - 8, 17, 17);
                const QRect global(window().mapToGlobal(around.topLeft()), around.size());
                const bool bare = window().childAt(around.topLeft()) == nullptr
                                  && window().childAt(around.bottomRight()) == nullptr
                                  && window().childAt(around.topRight()) == nullptr
                                  && window().childAt(around.bottomLeft()) == nullptr
                                  && window().childAt(around.center()) == nullptr;
                if (bare && screen.contains(global) && (mask.isEmpty() || mask.intersected(around) == QRegion(around))
                    && !other->frameGeometry().intersects(global))
                    return global.center();
            }
        }
        return std::nullopt;
    }

    // The memo list shown from the title, without owner: a click on the
    // main window brings that in front of it, a click on the memo list
    // brings it back, every time. (The popup centres itself over the main
    // window at each activation, where the main window in front of it
    // hides it whole.)
    void clickBringsTheMemoListToTheFront()
    {
        start();
        QCOMPARE(open(u"lblSong"_s).name, u"frmMerkzettel"_s);
        frmMerkzettel *memo = frmMerkzettel::loaded();
        QVERIFY(memo && memo->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(managed(memo), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(above(memo, &window()), 20000);
        // Shown, it asked for the focus: the clicks come once it has it.
        QTRY_VERIFY_WITH_TIMEOUT(memo->isActiveWindow(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_x.screenPosition(memo->winId()), memo->geometry().topLeft(), 20000);
        FakeInput input;
        QVERIFY(input.isOpen());
        // The first click on it, where it opened. The window manager acts
        // on the press before it lets the program have it: once the release
        // has come, the stacking is the click's.
        ReleaseSeen released(memo->ctl<QListWidget>(u"lstMerkzettel")->viewport());
        input.click(centreOf(memo->ctl<QWidget>(u"lstMerkzettel")));
        QTRY_VERIFY_WITH_TIMEOUT(released.seen, 20000);
        QVERIFY(memo->isActiveWindow());
        QVERIFY(above(memo, &window()));
        // Centred over the main window it would hide behind it whole: the
        // main window goes left, as the user would drag it, so that the
        // right part of the memo list stands clear of it.
        moveMainWindowLeft(memo);
        if (QTest::currentTestFailed())
            return;
        const QRect clear = memo->frameGeometry().intersected(
            QRect(window().geometry().topRight() + QPoint(1, 0), memo->frameGeometry().bottomRight()));
        QVERIFY2(clear.width() > 20, "nothing of it stands clear of the main window");
        const QPoint onMemo(clear.center().x(), memo->mapToGlobal(memo->rect().center()).y());
        const std::optional<QPoint> face = bareFace(memo);
        QVERIFY(face);

        for (int round = 0; round < 3; ++round) {
            // Each click ends with the focus on its window: the next one
            // comes after the window manager has done with it.
            input.click(*face);
            QTRY_VERIFY_WITH_TIMEOUT(window().isActiveWindow(), 20000);
            QTRY_VERIFY_WITH_TIMEOUT(above(&window(), memo), 20000);
            input.click(onMemo);
            QTRY_VERIFY_WITH_TIMEOUT(memo->isActiveWindow(), 20000);
            QTRY_VERIFY_WITH_TIMEOUT(above(memo, &window()), 20000);
        }
    }

    // The editor from the station menu, without owner, keeps the main window
    // disabled: a click on that, which the window manager answers by raising
    // it and giving it the keyboard, brings the editor back in front of it
    // with the keyboard, every time.
    void clickOnTheMainWindowShowsTheMenuEditor()
    {
        start();
        QCOMPARE(open(u"MarkiertBearbeiten"_s).name, u"frmBearbeiten"_s);
        frmBearbeiten *editor = shownEditor();
        QVERIFY(editor);
        QTRY_VERIFY_WITH_TIMEOUT(managed(editor), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(editor->isActiveWindow(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(above(editor, &window()), 20000);
        // Where the clicks go is known once the main window has moved.
        moveMainWindowLeft(editor);
        if (QTest::currentTestFailed())
            return;
        const std::optional<QPoint> face = bareFace(editor);
        QVERIFY(face);
        FakeInput input;
        QVERIFY(input.isOpen());
        FocusSeen mainFocus(window().windowHandle());
        for (int round = 0; round < 3; ++round) {
            const int before = mainFocus.times;
            input.click(*face);
            // The window manager has handed the click's window the keyboard.
            QTRY_VERIFY_WITH_TIMEOUT(mainFocus.times > before, 20000);
            QTRY_VERIFY_WITH_TIMEOUT(editor->isActiveWindow(), 20000);
            QTRY_VERIFY_WITH_TIMEOUT(above(editor, &window()), 20000);
            QVERIFY(!window().isEnabled());
        }
        QVERIFY(editor->unload());
        QVERIFY(window().isEnabled());
    }
};

QTEST_MAIN(tst_WindowOwners)
#include "tst_windowowners.moc"
