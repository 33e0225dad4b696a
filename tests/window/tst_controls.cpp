/*
 * Exercises the custom controls MyButton and sevText through Qt Test. Each private slot builds its
 * own control and drives it by code, by synthetic mouse or key clicks, or through data rows, then
 * compares what the control reports or which signals it emits. The MyButton tests fix the toggle
 * behaviour, which changes raise clicked, and the colours kept per visual state. The sevText tests
 * cover entry order and pictures, signals on program versus user changes, length limits, read-only
 * mode, captions and focus and key signals. Tests that depend on real geometry or focus show a
 * window first and wait until it is exposed or active.
 */
#include "platform/controls/mybutton.h"
#include "platform/controls/sevtext.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using tonvista::MyButton;
using tonvista::sevText;

class tst_Controls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toggleFlipsBeforeClick();
    void toggleSetByCodeRaisesNoClick();
    void visualStatePriority();
    void entriesKeepOrderAndPictures();
    void narrowPictureBoxShowsItsText();
    void programTextRaisesNoSelectionChange();
    void userPickRaisesSelectionChange();
    void maxLengthAndReadOnly();
    void maxLengthHoldsBackTypingOnly_data();
    void maxLengthHoldsBackTypingOnly();
    void setTextOfAnyLengthStaysWhole_data();
    void setTextOfAnyLengthStaysWhole();
    void focusAndKeyEvents();
};

// The lambda reads togglevalue inside the clicked handler, so the recorded true, false shows the
// value has already flipped when clicked fires, on both clicks starting from false.
void tst_Controls::toggleFlipsBeforeClick()
{
    MyButton b;
    b.setToggleMode(true);
    // QTest::mouseClick aims at the centre of the widget's rect, so a definite size gives that
    // point a place inside the button.
    b.resize(30, 30);
    QList<bool> seen;
    connect(&b, &MyButton::clicked, &b, [&] { seen << b.togglevalue(); });
    QTest::mouseClick(&b, Qt::LeftButton);
    QTest::mouseClick(&b, Qt::LeftButton);
    QCOMPARE(seen, (QList<bool>{true, false}));

    // A plain button keeps no state.
    MyButton plain;
    plain.resize(30, 30);
    QSignalSpy clicks(&plain, &MyButton::clicked);
    QTest::mouseClick(&plain, Qt::LeftButton);
    QCOMPARE(clicks.size(), 1);
    // Without toggle mode a click still emits clicked exactly once but leaves togglevalue false.
    QVERIFY(!plain.togglevalue());
}

void tst_Controls::toggleSetByCodeRaisesNoClick()
{
    MyButton b;
    b.setToggleMode(true);
    QSignalSpy clicks(&b, &MyButton::clicked);
    // Setting the value by code must not emit clicked, so handlers written for user clicks do not
    // run on programmatic changes.
    b.setTogglevalue(true);
    QVERIFY(b.togglevalue());
    QCOMPARE(clicks.size(), 0);
}

void tst_Controls::visualStatePriority()
{
    MyButton b;
    b.setToggleMode(true);
    // Expected priority: Normal while off, Pressed while toggled on, and Disabled wins over
    // Pressed once the button is disabled, although togglevalue is still true.
    QCOMPARE(b.visualState(), MyButton::State::Normal);
    b.setTogglevalue(true);
    QCOMPARE(b.visualState(), MyButton::State::Pressed);
    b.setEnabled(false);
    QCOMPARE(b.visualState(), MyButton::State::Disabled);

    // Each state draws with its own colours.
    b.setBackColor(MyButton::State::Disabled, QColor(0x80, 0x80, 0x80));
    b.setForecolordisabled(Qt::red);
    QCOMPARE(b.backColor(MyButton::State::Disabled), QColor(0x80, 0x80, 0x80));
    QCOMPARE(b.forecolordisabled(), QColor(Qt::red));
    // The Pressed colour is never set here, so this checks its built-in default and shows that
    // setting the Disabled colour leaves it untouched.
    QCOMPARE(b.backColor(MyButton::State::Pressed), QColor(0xB7, 0xBB, 0xC1));
}

void tst_Controls::entriesKeepOrderAndPictures()
{
    sevText box;
    // In PictureDropDown style each entry carries a picture key that is looked up among the
    // pictures registered with addPicture.
    box.setStyle(sevText::PictureDropDown);
    QPixmap house(16, 16);
    house.fill(Qt::green);
    box.addPicture(u"house"_s, house);
    box.setText(u"Land"_s);
    box.addItem(u"Land"_s, -1, u"house"_s);
    box.addItem(u"GER"_s, -1, u"ger"_s); // a key with no picture
    // Index 1 inserts AUT before GER, so Land, GER becomes Land, AUT, GER. Index 99 lies past the
    // end and appends like -1, which gives the order checked below.
    box.addItem(u"AUT"_s, 1, u"house"_s);
    box.addItem(u"LUX"_s, 99);
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts << box.itemText(i);
    QCOMPARE(texts, (QStringList{u"Land"_s, u"AUT"_s, u"GER"_s, u"LUX"_s}));
    QCOMPARE(box.itemPictureKey(0), u"house"_s);
    QCOMPARE(box.itemPictureKey(2), u"ger"_s);
    QVERIFY(!box.comboBox()->itemIcon(0).isNull());
    // A picture key with no registered picture is still stored as the key, but the entry gets no
    // icon.
    QVERIFY(box.comboBox()->itemIcon(2).isNull());
    // Adding entries never changes what the box shows.
    QCOMPARE(box.text(), u"Land"_s);
    // The shown text equals entry 0, yet no entry is current. The text was set before the entry
    // existed, and adding the entry selects nothing.
    QCOMPARE(box.currentIndex(), -1);
    box.setText(u"GER"_s);
    QCOMPARE(box.currentIndex(), 2);
    box.addItem(u"BEL"_s, 0);
    QCOMPARE(box.text(), u"GER"_s);
    // BEL inserted at index 0 shifts GER from 2 to 3, and the current index follows the entry, so
    // the shown text stays GER.
    QCOMPARE(box.currentIndex(), 3);
}

// The main window's country filter: 975 x 285 twips, house picture, "Land".
void tst_Controls::narrowPictureBoxShowsItsText()
{
    sevText box;
    box.setFont(QFont(u"Arial"_s, 8));
    box.setStyle(sevText::PictureDropDown);
    // 65 x 19 pixels is the 975 x 285 twips of the comment at 15 twips per pixel.
    box.resize(65, 19);
    QPixmap house(16, 16);
    house.fill(Qt::green);
    box.addPicture(u"house"_s, house);
    const QStringList entries{u"Land"_s, u"GER"_s, u"AUT"_s, u"SUI"_s};
    for (const QString &entry : entries)
        box.addItem(entry, -1, u"house"_s);
    box.setText(u"Land"_s);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    // The picture is drawn once, by the box; what is left holds the text
    // (the line edit keeps two pixels of margin on each side).
    QLineEdit *edit = box.comboBox()->lineEdit();
    // Visible tool buttons inside the line edit take width from the text as well, so each one is
    // subtracted.
    int textRoom = edit->width() - 4;
    for (const QToolButton *side : edit->findChildren<QToolButton *>())
        if (side->isVisible())
            textRoom -= side->width();
    QVERIFY2(textRoom >= edit->fontMetrics().horizontalAdvance(u"Land"_s),
             qPrintable(u"room %1"_s.arg(textRoom)));
    // A cursor at position 0 means the line edit is not scrolled, so the text is seen from its
    // first letter.
    QCOMPARE(edit->cursorPosition(), 0);

    // The open list is wide enough for every entry with its picture.
    const QAbstractItemView *view = box.comboBox()->view();
    // sizeHintForColumn(0) is the width the view wants for its widest entry, icon included, and
    // the popup's minimum width must reach it.
    QVERIFY(view->minimumWidth() >= view->sizeHintForColumn(0));
}

void tst_Controls::programTextRaisesNoSelectionChange()
{
    sevText box;
    box.setStyle(sevText::DropDown);
    box.addItem(u"Sendername"_s);
    box.addItem(u"Bewertung"_s);
    QSignalSpy picks(&box, &sevText::selectionChange);
    // setText on a drop-down either selects the matching entry or, for text that is no entry,
    // clears the selection to -1, and neither path may emit selectionChange.
    box.setText(u"Bewertung"_s);
    box.setText(u"Sortieren"_s); // a placeholder that is no entry
    QCOMPARE(box.text(), u"Sortieren"_s);
    QCOMPARE(box.currentIndex(), -1);
    QCOMPARE(picks.size(), 0);
}

void tst_Controls::userPickRaisesSelectionChange()
{
    QWidget top;
    // The box lives inside a shown top-level widget so the key click reaches a realised combo box.
    auto *box = new sevText(&top);
    box->setStyle(sevText::DropDown);
    box->resize(150, 22);
    box->addItem(u"Alle"_s);
    box->addItem(u"Favoriten"_s);
    box->setText(u"Alle"_s);
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    QSignalSpy picks(box, &sevText::selectionChange);
    QStringList textAtPick;
    // Reading text() inside the handler shows that the text already holds the picked entry when
    // selectionChange fires.
    connect(box, &sevText::selectionChange, box, [&] { textAtPick << box->text(); });
    // Key_Down on the combo box moves from Alle to Favoriten, which counts as a user pick.
    QTest::keyClick(box->comboBox(), Qt::Key_Down);
    QCOMPARE(picks.size(), 1);
    QCOMPARE(textAtPick, QStringList{u"Favoriten"_s});

    // A read-only box takes no pick.
    box->setReadOnly(true);
    // Key_Up would go back to Alle if picks were still taken; the count staying at 1 shows it was
    // refused.
    QTest::keyClick(box->comboBox(), Qt::Key_Up);
    QCOMPARE(picks.size(), 1);
}

void tst_Controls::maxLengthAndReadOnly()
{
    sevText field;
    field.setMaxLength(100);
    // 120 typed characters against a limit of 100: the last 20 are dropped.
    QTest::keyClicks(field.lineEdit(), QString(120, u'a'));
    QCOMPARE(field.text().size(), 100);

    field.setReadOnly(true);
    // setText still works while read-only; only typing is refused.
    field.setText(u"10000 Sender"_s);
    QTest::keyClicks(field.lineEdit(), u"x"_s);
    QCOMPARE(field.text(), u"10000 Sender"_s);

    // The text survives a change of style.
    field.setStyle(sevText::DropDown);
    QCOMPARE(field.text(), u"10000 Sender"_s);
}

void tst_Controls::maxLengthHoldsBackTypingOnly_data()
{
    QTest::addColumn<bool>("multiLine");
    QTest::newRow("one line") << false;
    QTest::newRow("several lines") << true;
}

void tst_Controls::maxLengthHoldsBackTypingOnly()
{
    QFETCH(bool, multiLine);
    sevText field;
    field.setMultiLine(multiLine);
    field.setMaxLength(10);
    QWidget *editor = field.focusProxy();
    QVERIFY(editor);

    // setText ignores the 10-character limit, so the 16-character text stays whole.
    field.setText(u"0123456789abcdef"_s);
    QCOMPARE(field.text(), u"0123456789abcdef"_s);
    field.setFocus();
    QTest::keyClick(editor, Qt::Key_End);
    // At the end of an over-long text, typing adds nothing and both letters are refused.
    QTest::keyClicks(editor, u"gh"_s);
    QCOMPARE(field.text(), u"0123456789abcdef"_s);
    // Backspace leaves 15 characters. Typing g brings the text back to 16 and h is refused, so
    // here typing refills only the one character that was deleted.
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, u"gh"_s);
    QCOMPARE(field.text(), u"0123456789abcdeg"_s);

    field.setText(u"abc"_s);
    QTest::keyClick(editor, Qt::Key_End);
    // From abc, ten typed letters stop at the 10-character limit: defghij go in and klm are held
    // back.
    QTest::keyClicks(editor, u"defghijklm"_s);
    QCOMPARE(field.text(), u"abcdefghij"_s);
}

// A field without a limit of its own keeps a text the program sets, longer
// than a line edit takes by default, whole.
void tst_Controls::setTextOfAnyLengthStaysWhole_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("multiLine");
    QTest::newRow("one line") << int(sevText::TextField) << false;
    QTest::newRow("several lines") << int(sevText::TextField) << true;
    QTest::newRow("drop-down") << int(sevText::DropDown) << false;
}

void tst_Controls::setTextOfAnyLengthStaysWhole()
{
    QFETCH(int, style);
    QFETCH(bool, multiLine);
    sevText field;
    field.setStyle(style);
    field.setMultiLine(multiLine);
    // 40001 characters is more than QLineEdit's default maxLength of 32767, which a plain line
    // edit would cut the text to.
    const QString text = QString(40000, u'a') + u'z';
    field.setText(text);
    QCOMPARE(field.text(), text);
}

void tst_Controls::focusAndKeyEvents()
{
    QWidget top;
    auto *search = new sevText(&top);
    search->setCaption(u"Suche:"_s);
    search->setGeometry(0, 0, 180, 24);
    auto *other = new QLineEdit(&top);
    other->setGeometry(0, 40, 100, 22);
    top.show();
    QVERIFY(QTest::qWaitForWindowActive(&top));
    // The caption takes room on the left, so the line edit must start at or after captionWidth.
    QVERIFY(search->lineEdit()->x() >= search->captionWidth());

    QSignalSpy focus(search, &sevText::gotFocus);
    QSignalSpy down(search, &sevText::keyDown);
    QSignalSpy up(search, &sevText::keyUp);
    other->setFocus();
    // gotFocus fires once for each focus gain: moving the focus away and back twice gives two
    // signals.
    search->setFocus();
    QCOMPARE(focus.size(), 1);
    other->setFocus();
    search->setFocus();
    QCOMPARE(focus.size(), 2);

    // One key click gives one keyDown and one keyUp. keyUp's first argument is the Qt key code,
    // and the letter still reaches the text as a lower-case r.
    QTest::keyClick(search->lineEdit(), Qt::Key_R);
    QCOMPARE(down.size(), 1);
    QCOMPARE(up.size(), 1);
    QCOMPARE(up.at(0).at(0).toInt(), int(Qt::Key_R));
    QCOMPARE(search->text(), u"r"_s);
}

QTEST_MAIN(tst_Controls)
#include "tst_controls.moc"
