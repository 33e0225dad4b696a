// The input hold on a real display: keys and clicks that the X server
// hands the program while a hold lives (the window thread lets window
// messages through meanwhile) wait, and reach their controls after the
// hold, in their order, as the controls stand then.

#include "player/inputhold.h"
#include "tests/support/fakeinput.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <optional>

using namespace Qt::StringLiterals;
using tonvista::InputHold;
using tonvista::testsupport::FakeInput;

namespace {

// Counts the key releases and button releases the window system hands the
// application; installed after a hold began, it sees them before the hold.
class ArrivalCount final : public QObject
{
public:
    ArrivalCount() { QCoreApplication::instance()->installEventFilter(this); }
    int keys = 0;
    int clicks = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched->isWindowType() && event->spontaneous()) {
            keys += event->type() == QEvent::KeyRelease;
            clicks += event->type() == QEvent::MouseButtonRelease;
        }
        return false;
    }
};

} // namespace

class TestInputHold : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void heldInputComesAfterInItsOrder()
    {
        FakeInput input;
        QVERIFY2(input.isOpen(), "no display with XTest");
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *field = new QLineEdit(u"abc"_s, &window);
        auto *button = new QPushButton(u"OK"_s, &window);
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(field);
        layout->addWidget(button);
        std::optional<QString> textAtClick;
        connect(button, &QPushButton::clicked, this, [&] { textAtClick = field->text(); });
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        field->selectAll();
        const QPoint onButton = button->mapToGlobal(button->rect().center());

        {
            const InputHold outer;
            ArrivalCount arrived;
            input.moveTo(field->mapToGlobal(field->rect().center()));
            input.type(u"x"_s);
            input.click(onButton);
            input.type(u"y"_s);
            {
                const InputHold inner;
            }
            // The input has reached the program and waits.
            QTRY_VERIFY(arrived.keys == 2 && arrived.clicks == 1);
            QCoreApplication::processEvents();
            QCOMPARE(field->text(), u"abc"_s);
            QCOMPARE(field->selectedText(), u"abc"_s);
            QVERIFY(!textAtClick);
            QVERIFY(window.isEnabled());
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field));
        }
        // "x" replaces the selection, then the click, then "y".
        QTRY_COMPARE(field->text(), u"xy"_s);
        QCOMPARE(textAtClick, std::optional(u"x"_s));

        // Once the hold is over, input goes straight through again.
        input.type(u"z"_s);
        QTRY_COMPARE(field->text(), u"xyz"_s);
    }

    // A click into another field while the input waits gives that field the
    // focus when it comes, as the window system's own click would, so the
    // keys after it go there and not into the field that had the focus.
    void heldClickMovesTheFocus()
    {
        FakeInput input;
        QVERIFY2(input.isOpen(), "no display with XTest");
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *first = new QLineEdit(&window);
        auto *second = new QLineEdit(&window);
        layout->addWidget(first);
        layout->addWidget(second);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        first->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(first));

        {
            const InputHold hold;
            ArrivalCount arrived;
            input.click(second->mapToGlobal(second->rect().center()));
            input.type(u"q"_s);
            QTRY_VERIFY(arrived.keys == 1 && arrived.clicks == 1);
            QCoreApplication::processEvents();
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(first));
        }
        QTRY_COMPARE(second->text(), u"q"_s);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(second));
        QCOMPARE(first->text(), QString());
    }
};

QTEST_MAIN(TestInputHold)
#include "tst_inputhold_x11.moc"
