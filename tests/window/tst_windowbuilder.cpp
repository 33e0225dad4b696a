#include "player/windowbuilder.h"

#include "platform/controls/mybutton.h"
#include "platform/controls/sevtext.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace Qt::StringLiterals;
using namespace tonvista;

class tst_WindowBuilder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rejectsBrokenRows_data();
    void rejectsBrokenRows();
    void readsQuotedValuesAndFlags();
    void oleColours_data();
    void oleColours();
    void builds();
};

void tst_WindowBuilder::rejectsBrokenRows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    const QString win = u"window w 0 0 150 150\n"_s;
    QTest::newRow("no window row") << u"label a 0 0 15 15\n"_s << u"line 1: the window row must come first"_s;
    QTest::newRow("empty") << u"# nothing\n"_s << u"line 2: no window row"_s;
    QTest::newRow("unknown kind") << win + u"slider s 0 0 15 15"_s << u"line 2: unknown kind slider"_s;
    QTest::newRow("too few numbers") << win + u"label a 0 0 15"_s << u"line 2: kind, name and four numbers expected"_s;
    QTest::newRow("not a number") << win + u"label a 0 x 15 15"_s << u"line 2: not a number: x"_s;
    QTest::newRow("open quote") << win + u"label a 0 0 15 15 caption=\"abc"_s << u"line 2: unclosed quote"_s;
    QTest::newRow("name twice") << win + u"label a 0 0 15 15\nlabel a 0 0 15 15"_s << u"line 3: the name a is taken"_s;
    QTest::newRow("parent later") << win + u"label a 0 0 15 15 parent=f\nframe f 0 0 15 15"_s << u"line 2: unknown parent f"_s;
    QTest::newRow("second window") << win + win << u"line 2: a second window row"_s;
}

void tst_WindowBuilder::rejectsBrokenRows()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    QString why;
    QVERIFY(!parseWindowDefinition(text, &why));
    QCOMPARE(why, error);
}

void tst_WindowBuilder::readsQuotedValuesAndFlags()
{
    const auto def = parseWindowDefinition(
        u"window w 0 0 150 150 caption=\"Ton vista\"\n"
        u"label lblSong 3380 3960 4670 555 caption=\"Klick auf \\\"Wiedergabe\\\" starten\" wrap tag=\"\"\n"_s);
    QVERIFY(def);
    QCOMPARE(def->window.value(u"caption"_s), u"Ton vista"_s);
    const ControlRow &row = def->controls.at(0);
    QCOMPARE(row.twips, QRect(3380, 3960, 4670, 555));
    QCOMPARE(row.value(u"caption"_s), u"Klick auf \"Wiedergabe\" starten"_s);
    QVERIFY(row.has(u"wrap"_s));
    QVERIFY(row.values.contains(u"tag"_s));
    QCOMPARE(twipsToPixels(row.twips), QRect(225, 264, 311, 37));
}

void tst_WindowBuilder::oleColours_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("grey") << u"&H404040"_s << QColor(0x40, 0x40, 0x40);
    QTest::newRow("blue high byte") << u"&HFF0000"_s << QColor(0, 0, 255);
    QTest::newRow("pressed") << u"&HC1BBB7"_s << QColor(0xB7, 0xBB, 0xC1);
    QTest::newRow("key") << u"&H0D0000"_s << QColor(0, 0, 13);
    QTest::newRow("decimal") << u"0"_s << QColor(0, 0, 0);
    QTest::newRow("junk") << u"red"_s << QColor();
    QTest::newRow("too big") << u"&H1000000"_s << QColor();
}

void tst_WindowBuilder::oleColours()
{
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    QCOMPARE(parseOleColour(text).value_or(QColor()), colour);
}

// The shipped main window definition makes each control as its kind says.
void tst_WindowBuilder::builds()
{
    QString why;
    const auto def = loadWindowDefinition(resourcesFolder() + u"/windows/frmNetRadio.form"_s, &why);
    QVERIFY2(def, qPrintable(why));
    QWidget form;
    const BuiltWindow built = buildWindow(&form, *def, resourcesFolder());
    QCOMPARE(form.size(), QSize(763, 664));
    QCOMPARE(built.picture.size(), QSize(762, 665));
    QCOMPARE(built.keyColour, QColor(0, 0, 13));

    const QHash<QString, const char *> classes = {
        {u"MyButton8"_s, "tonvista::MyButton"}, {u"lblZeit"_s, "QLabel"},
        {u"Label1(0)"_s, "QLabel"}, {u"Label1(1)"_s, "QLabel"}, {u"lblDatum"_s, "QLabel"},
        {u"MyButton7"_s, "tonvista::MyButton"}, {u"Command4"_s, "tonvista::MyButton"},
        {u"Command2"_s, "tonvista::MyButton"}, {u"Image1"_s, "QLabel"},
        {u"MyButton2"_s, "tonvista::MyButton"}, {u"btnStop"_s, "tonvista::MyButton"},
        {u"Label5"_s, "QLabel"}, {u"btnRecord"_s, "tonvista::MyButton"}, {u"Label4"_s, "QLabel"},
        {u"Command1"_s, "tonvista::MyButton"}, {u"btnExplorer"_s, "tonvista::MyButton"},
        {u"MyButton3"_s, "tonvista::MyButton"}, {u"Label7"_s, "QLabel"},
        {u"btnMekzettel"_s, "tonvista::MyButton"}, {u"Label6"_s, "QLabel"},
        {u"MyButton6"_s, "tonvista::MyButton"}, {u"Label8"_s, "QLabel"},
        {u"btnWeb"_s, "tonvista::MyButton"}, {u"ProgressBar1"_s, "QProgressBar"},
        {u"lblProgress"_s, "QLabel"}, {u"Image3"_s, "QLabel"}, {u"imgSprache"_s, "QLabel"},
        {u"Image2"_s, "QLabel"}, {u"imgLand"_s, "QLabel"}, {u"lblOrt"_s, "QLabel"},
        {u"lblName"_s, "QLabel"}, {u"lblSong"_s, "QLabel"}, {u"lblBPS"_s, "QLabel"},
        {u"lblGenre"_s, "QLabel"}, {u"lblVol"_s, "QLabel"}, {u"Label3"_s, "QLabel"},
        {u"lblVolChan"_s, "QLabel"}, {u"Label2"_s, "QLabel"},
        {u"btnMemo(1)"_s, "tonvista::MyButton"}, {u"btnMemo(6)"_s, "tonvista::MyButton"},
        {u"btnMemoB"_s, "tonvista::MyButton"}, {u"picVUMeter(0)"_s, "QLabel"},
        {u"picVUMeter(1)"_s, "QLabel"}, {u"cboSortieren"_s, "tonvista::sevText"},
        {u"cboFiltern"_s, "tonvista::sevText"}, {u"cboGenre"_s, "tonvista::sevText"},
        {u"cboLand"_s, "tonvista::sevText"}, {u"Line1"_s, "QFrame"},
        {u"MyButton5"_s, "tonvista::MyButton"}, {u"MyButton4"_s, "tonvista::MyButton"},
        {u"btnFavorit"_s, "tonvista::MyButton"}, {u"btnFestsender"_s, "tonvista::MyButton"},
        {u"txtSuche"_s, "tonvista::sevText"}, {u"txtCount"_s, "tonvista::sevText"},
        {u"ListView1"_s, "QTreeView"}, {u"btnRunter"_s, "tonvista::MyButton"},
        {u"fraToolTip"_s, "QFrame"}, {u"Shape1"_s, "QFrame"}, {u"lblSendername"_s, "QLabel"},
        {u"imgLandX"_s, "QLabel"}, {u"imgFavoritX"_s, "QLabel"}, {u"lblBeschreibungX"_s, "QLabel"},
        {u"frameProxy"_s, "QGroupBox"}, {u"txtProxy"_s, "tonvista::sevText"},
        {u"chkDirectConnect"_s, "QCheckBox"}, {u"Timer1"_s, "QTimer"}, {u"tmrSavePegel"_s, "QTimer"},
    };
    for (auto it = classes.cbegin(); it != classes.cend(); ++it) {
        QObject *o = built.controls.value(it.key());
        QVERIFY2(o, qPrintable(it.key()));
        QCOMPARE(o->metaObject()->className(), it.value());
    }

    // Children sit in their frame, at their place in it.
    auto *name = qobject_cast<QWidget *>(built.controls.value(u"lblSendername"_s));
    QCOMPARE(name->parentWidget()->objectName(), u"fraToolTip"_s);
    QCOMPARE(name->geometry(), QRect(1, 40, 171, 17));
    QVERIFY(!qobject_cast<QWidget *>(built.controls.value(u"fraToolTip"_s))->isVisibleTo(&form));

    // Knobs are places for the knob host, with their stored properties.
    QVERIFY(!built.controls.contains(u"Knob1"_s));
    const KnobPlace knob2 = built.knobs.value(u"Knob2"_s);
    QCOMPARE(knob2.rect, QRect(69, 216, 41, 41));
    QCOMPARE(knob2.properties.value(u"Value"_s), u"50"_s);
    QCOMPARE(built.knobs.value(u"Knob1"_s).properties.value(u"Max"_s), u"99"_s);

    const QList<QPixmap> ratings = built.imageLists.value(u"ImageList1"_s);
    QCOMPARE(ratings.size(), 6);
    for (const QPixmap &pm : ratings)
        QCOMPARE(pm.size(), QSize(50, 10));

    // Timers: interval and whether they run from the start.
    const struct { const char16_t *name; int interval; bool running; } timers[] = {
        {u"Timer1", 10, true},       {u"Timer2", 1000, true},       {u"Timer3", 2000, true},
        {u"tmrUpdate", 60000, true}, {u"tmrNetRadio", 50, false},   {u"tmrProgress", 200, false},
        {u"tmrChart", 60000, false}, {u"tmrRecord", 300, false},    {u"tmrSavePegel", 3000, false},
    };
    for (const auto &t : timers) {
        auto *timer = qobject_cast<QTimer *>(built.controls.value(QString::fromUtf16(t.name)));
        QVERIFY(timer);
        QCOMPARE(timer->interval(), t.interval);
        QCOMPARE(timer->isActive(), t.running);
    }

    // A few stored values the features read.
    auto *record = qobject_cast<MyButton *>(built.controls.value(u"btnRecord"_s));
    QVERIFY(record->toggleMode() && !record->isEnabled());
    auto *view = qobject_cast<MyButton *>(built.controls.value(u"MyButton8"_s));
    QVERIFY(view->toggleMode() && view->togglevalue());
    QCOMPARE(qobject_cast<MyButton *>(built.controls.value(u"MyButton2"_s))->tag(), u"play"_s);
    QCOMPARE(qobject_cast<MyButton *>(built.controls.value(u"Command1"_s))->forecolor(), QColor(Qt::white));
    QCOMPARE(qobject_cast<MyButton *>(built.controls.value(u"btnMemo(3)"_s))->backColor(MyButton::State::Disabled),
             QColor(0x80, 0x80, 0x80));
    auto *search = qobject_cast<sevText *>(built.controls.value(u"txtSuche"_s));
    QCOMPARE(search->caption(), u"Suche:"_s);
    QCOMPARE(search->maxLength(), 100);
    auto *land = qobject_cast<sevText *>(built.controls.value(u"cboLand"_s));
    QCOMPARE(land->style(), int(sevText::PictureDropDown));
    QCOMPARE(land->text(), u"Land"_s);
    QCOMPARE(land->markerColor(), QColor(0xE0, 0xE0, 0xE0));
    QVERIFY(qobject_cast<sevText *>(built.controls.value(u"txtCount"_s))->isReadOnly());
    auto *meter = qobject_cast<QWidget *>(built.controls.value(u"picVUMeter(1)"_s));
    QCOMPARE(meter->property("foreColor").value<QColor>(), QColor(0, 0, 255));
    QCOMPARE(meter->palette().color(QPalette::Window), QColor(Qt::black));
    auto *song = qobject_cast<QLabel *>(built.controls.value(u"lblSong"_s));
    QCOMPARE(song->text(), u"Die Wiedergabe durch Klick auf den Button \"Wiedergabe\" starten"_s);
    QCOMPARE(song->font().pointSizeF(), 9.0);
    QVERIFY(qobject_cast<QLabel *>(built.controls.value(u"lblName"_s))->font().bold());
}

QTEST_MAIN(tst_WindowBuilder)
#include "tst_windowbuilder.moc"
