// Turning the knob with the mouse, the Scroll event and the about box.

#include "tests/knob/knobtesthost.h"

#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;

namespace {

void send(Knob &knob, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, qreal y)
{
    const QPointF local(20, y);
    QMouseEvent event(type, local, knob.mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&knob, &event);
}

void press(Knob &knob, qreal y, Qt::MouseButton button = Qt::LeftButton)
{
    send(knob, QEvent::MouseButtonPress, button, button, y);
}

void move(Knob &knob, qreal y, Qt::MouseButtons buttons = Qt::LeftButton)
{
    send(knob, QEvent::MouseMove, Qt::NoButton, buttons, y);
}

struct Fixture
{
    explicit Fixture(qint16 max = 99)
        : knob(&window, &site)
    {
        knob.UserControl_ReadProperties(MapBag({{u"Max"_s, max}}));
        knob.resize(73, 73);
        window.show();
    }

    TestSite site;
    QWidget window;
    Knob knob;
};

} // namespace

class tst_KnobInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dragStep_data();
    void dragStep();
    void dragMeasuresFromThePress();
    void otherButtonsDoNothing_data();
    void otherButtonsDoNothing();
    void doubleClickSetsTheMiddle_data();
    void doubleClickSetsTheMiddle();
    void keysDoNothing();
    void aboutBox_data();
    void aboutBox();
};

void tst_KnobInput::dragStep_data()
{
    QTest::addColumn<float>("sensitivity");
    QTest::addColumn<qreal>("moveY");
    QTest::addColumn<int>("expected");
    // Value 10, press at y 50.
    QTest::newRow("1: up 10") << 1.0f << 40.0 << 20;
    QTest::newRow("1: up 5") << 1.0f << 45.0 << 15;
    QTest::newRow("1: down past 0") << 1.0f << 70.0 << 0;
    QTest::newRow("1: far up") << 1.0f << -500.0 << 99;
    QTest::newRow("1: back to the press") << 1.0f << 50.0 << 10;
    QTest::newRow("2: 12.5 to even") << 2.0f << 45.0 << 12;
    QTest::newRow("2: 11.5 to even") << 2.0f << 47.0 << 12;
    QTest::newRow("2: 13.5 to even") << 2.0f << 43.0 << 14;
}

void tst_KnobInput::dragStep()
{
    QFETCH(float, sensitivity);
    QFETCH(qreal, moveY);
    QFETCH(int, expected);
    Fixture f;
    f.knob.setSensitivity(sensitivity);
    f.knob.setValue(10);
    QSignalSpy scrolls(&f.knob, &Knob::Scroll);
    press(f.knob, 50);
    QCOMPARE(scrolls.count(), 0);
    move(f.knob, moveY);
    QCOMPARE(f.knob.Value(), expected);
    QCOMPARE(scrolls.count(), 1);
    QCOMPARE(f.site.events, QList<qint32>{Rundial::DispId::Scroll});
}

void tst_KnobInput::dragMeasuresFromThePress()
{
    Fixture f;
    f.knob.setValue(10);
    QSignalSpy scrolls(&f.knob, &Knob::Scroll);
    press(f.knob, 50);
    QList<int> values;
    for (const qreal y : {40.0, 45.0, 45.0, 60.0})
        move(f.knob, y), values.append(f.knob.Value());
    QCOMPARE(values, (QList<int>{20, 15, 15, 0}));
    QCOMPARE(scrolls.count(), 4);

    // A new press starts from the value reached.
    press(f.knob, 100);
    move(f.knob, 90);
    QCOMPARE(f.knob.Value(), 10);
}

void tst_KnobInput::otherButtonsDoNothing_data()
{
    QTest::addColumn<Qt::MouseButtons>("buttons");
    QTest::newRow("right") << Qt::MouseButtons(Qt::RightButton);
    QTest::newRow("left and right") << (Qt::LeftButton | Qt::RightButton);
    QTest::newRow("middle") << Qt::MouseButtons(Qt::MiddleButton);
    QTest::newRow("none") << Qt::MouseButtons();
}

void tst_KnobInput::otherButtonsDoNothing()
{
    QFETCH(Qt::MouseButtons, buttons);
    Fixture f;
    f.knob.setValue(10);
    f.site.changed.clear();
    QSignalSpy scrolls(&f.knob, &Knob::Scroll);
    press(f.knob, 50);
    move(f.knob, 20, buttons);
    QCOMPARE(f.knob.Value(), 10);
    QCOMPARE(scrolls.count(), 0);
    QVERIFY(f.site.events.isEmpty());
    QVERIFY(f.site.changed.isEmpty());
}

void tst_KnobInput::doubleClickSetsTheMiddle_data()
{
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("expected");
    QTest::newRow("99 from 0") << 99 << 0 << 50;
    QTest::newRow("99 from 99") << 99 << 99 << 50;
    QTest::newRow("100") << 100 << 7 << 50;
    QTest::newRow("101") << 101 << 7 << 50;
    QTest::newRow("7") << 7 << 0 << 4;
}

void tst_KnobInput::doubleClickSetsTheMiddle()
{
    QFETCH(int, max);
    QFETCH(int, before);
    QFETCH(int, expected);
    Fixture f{qint16(max)};
    f.knob.setValue(qint16(before));
    QSignalSpy scrolls(&f.knob, &Knob::Scroll);
    press(f.knob, 30);
    send(f.knob, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, 30);
    send(f.knob, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, 30);
    QCOMPARE(f.knob.Value(), expected);
    QCOMPARE(scrolls.count(), 1);
}

void tst_KnobInput::keysDoNothing()
{
    Fixture f;
    f.knob.setValue(10);
    f.knob.setFocus();
    QSignalSpy scrolls(&f.knob, &Knob::Scroll);
    for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_Home, Qt::Key_Plus})
        QTest::keyClick(&f.knob, key);
    QCOMPARE(f.knob.Value(), 10);
    QCOMPARE(scrolls.count(), 0);
}

void tst_KnobInput::aboutBox_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("Enter") << Qt::Key_Return;
    QTest::newRow("keypad Enter") << Qt::Key_Enter;
    QTest::newRow("Escape") << Qt::Key_Escape;
}

void tst_KnobInput::aboutBox()
{
    QFETCH(Qt::Key, key);
    Fixture f;
    bool seen = false;
    bool closed = false;
    QStringList texts;
    QTimer::singleShot(0, this, [&] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        seen = box->objectName() == u"frmAboutKnob"_s;
        texts << box->windowTitle();
        for (const char *name : {"LabelAplicacion", "LabelVersion", "LabelNumVersion", "LabelAutor", "LabelMail",
                                 "LabelWEB", "LabelPais", "LabelDescripcion"})
            texts << box->findChild<QLabel *>(QLatin1StringView(name))->text();
        for (const char *name : {"TextAutor", "TextMail", "TextWEB", "TextPais"})
            texts << box->findChild<QPlainTextEdit *>(QLatin1StringView(name))->toPlainText();
        texts << box->findChild<QPushButton *>(u"cmdOK"_s)->text();
        // The key goes where the user's would: to the box's focus widget.
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, key);
        closed = !box->isVisible();
        if (!closed)
            box->close();
    });
    f.knob.Acerca();
    QVERIFY(seen);
    QVERIFY(closed);
    QCOMPARE(texts, (QStringList{u" Rundial 1.0"_s, u"Knob"_s, u"Versión"_s, u"1.0"_s, u"Autor"_s, u"Mail"_s,
                                 u"WEB"_s, u"País"_s, QString(), u"Tonvista"_s, u"info@tonvista.invalid"_s,
                                 u"https://tonvista.invalid/"_s, u"Deutschland"_s, u"Aceptar"_s}));
}

QTEST_MAIN(tst_KnobInput)
#include "tst_knob_input.moc"
