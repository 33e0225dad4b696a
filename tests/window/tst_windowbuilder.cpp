#include "player/formdialog.h"
#include "player/windowbuilder.h"

#include "platform/controls/mybutton.h"
#include "platform/controls/sevtext.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <memory>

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
    void buildsDialogControls();
    void windowStyles_data();
    void windowStyles();
    void dialogCentresOverItsOwner();
    void dialogCloses_data();
    void dialogCloses();
    void modalDialogReturnsWhenItsButtonUnloadsIt();
};

namespace {

// A dialog row as the preset, editor, memo and info windows write theirs.
const QString DialogDefinition = uR"(window frmTest 0 0 7230 3660 caption="Test" font="Arial,8.25" back=&H404040 fore=&HE0E0E0 border=fixedsingle nocontrolbox modal
label    Label1       120  600  6975 255  caption="Wähle bitte" font="Arial,9" back=&H404040
list     lstvTest     120  960  6975 1695 columns="Button-Nr.:980;Sender-Name:6000;:0"
command  btnFake      1920 3720 135  210  caption="Command2"
listbox  lstMemo      0    15   3000 900  back=&H404040 fore=&HE0E0E0 font="Arial,9"
textbox  txtMail      5400 2720 1500 355  back=&H404040 fore=&HE0E0E0 maxlength=50
frame    Frame1       2640 2280 1935 735  back=&H404040 framed
button   btnUp        120  240  375  375  parent=Frame1 tooltip="Festsender nach oben verschieben" disabled
group    Frame2       120  120  3000 900  caption="Programm-Info" back=&H404040 fore=&HE0E0E0
checkbox chkDirect    0    0    1215 285  caption="Direkt" checked
text     txtName      120  120  7020 285  caption="Sender-Name:" readonly maxlength=100 captionfrom=&H000000 captionto=&H808080 captionfore=&HE0E0E0 border=&H808080
text     txtComment   120  3720 6375 525  caption="Kommentar:" multiline maxlength=5
text     txtBitrate   2325 1680 2220 285  caption="Bitrate:" unit=kbps maxlength=3 align=right
dropdown cboGenre(0)  120  1320 2055 285  caption="Genre1:" style=2 editable
dropdown cboFavorit   120  3360 2055 285  caption="Favorit:" style=2
)"_s;

struct Opened {
    std::unique_ptr<QTemporaryDir> dir;
    QString path;
};

Opened writeDefinition(const QString &text)
{
    Opened o{std::make_unique<QTemporaryDir>(), {}};
    o.path = o.dir->filePath(u"frmTest.form"_s);
    QFile f(o.path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text.toUtf8());
    return o;
}

// Counts its close requests and answers them as told.
class CountingDialog final : public FormDialog
{
public:
    using FormDialog::FormDialog;
    int loads = 0;
    bool visibleAtLoad = true;
    int requests = 0;
    bool allowClose = true;

protected:
    void loadStep() override
    {
        ++loads;
        visibleAtLoad = isVisible();
        FormDialog::loadStep();
    }
    bool closeRequest() override
    {
        ++requests;
        return allowClose;
    }
};

} // namespace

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
    QTest::newRow("unknown border") << u"window w 0 0 150 150 border=thick"_s << u"line 1: unknown border thick"_s;
    QTest::newRow("column without width")
        << win + u"list l 0 0 15 15 columns=\"Nr.:980;Name\""_s << u"line 2: columns are text:twips;... Nr.:980;Name"_s;
    QTest::newRow("column width not a number")
        << win + u"list l 0 0 15 15 columns=Nr.:x"_s << u"line 2: columns are text:twips;... Nr.:x"_s;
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

void tst_WindowBuilder::buildsDialogControls()
{
    QString why;
    const auto def = parseWindowDefinition(DialogDefinition, &why);
    QVERIFY2(def, qPrintable(why));
    QWidget form;
    const BuiltWindow built = buildWindow(&form, *def, resourcesFolder());
    QCOMPARE(form.size(), QSize(482, 244));
    QVERIFY(form.autoFillBackground());
    QCOMPARE(form.palette().color(QPalette::Window), QColor(0x40, 0x40, 0x40));

    auto *label = qobject_cast<QLabel *>(built.controls.value(u"Label1"_s));
    QVERIFY(label->autoFillBackground());
    QCOMPARE(label->palette().color(QPalette::Window), QColor(0x40, 0x40, 0x40));
    QCOMPARE(label->font().pointSizeF(), 9.0);

    // A report view: header texts, widths in pixels, the third column hidden.
    auto *list = qobject_cast<QTreeView *>(built.controls.value(u"lstvTest"_s));
    auto *model = qobject_cast<QStandardItemModel *>(list->model());
    QVERIFY(model);
    QCOMPARE(model->columnCount(), 3);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), u"Button-Nr."_s);
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), u"Sender-Name"_s);
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QString());
    QCOMPARE(list->header()->sectionSize(0), 65);
    QCOMPARE(list->header()->sectionSize(1), 400);
    QVERIFY(list->isColumnHidden(2) && !list->isColumnHidden(1));
    QVERIFY(!list->isHeaderHidden());

    auto *fake = qobject_cast<QPushButton *>(built.controls.value(u"btnFake"_s));
    QCOMPARE(fake->text(), u"Command2"_s);
    QVERIFY(!fake->autoDefault());
    QCOMPARE(fake->geometry(), QRect(128, 248, 9, 14));

    auto *memo = qobject_cast<QListWidget *>(built.controls.value(u"lstMemo"_s));
    QCOMPARE(memo->palette().color(QPalette::Base), QColor(0x40, 0x40, 0x40));
    QCOMPARE(memo->palette().color(QPalette::Text), QColor(0xE0, 0xE0, 0xE0));
    QCOMPARE(qobject_cast<QLineEdit *>(built.controls.value(u"txtMail"_s))->maxLength(), 50);

    auto *frame = qobject_cast<QFrame *>(built.controls.value(u"Frame1"_s));
    QCOMPARE(frame->frameShape(), QFrame::Box);
    auto *up = qobject_cast<MyButton *>(built.controls.value(u"btnUp"_s));
    QCOMPARE(up->parentWidget(), frame);
    QCOMPARE(up->geometry(), QRect(8, 16, 25, 25));
    QVERIFY(!up->isEnabled());
    QCOMPARE(qobject_cast<QGroupBox *>(built.controls.value(u"Frame2"_s))->palette().color(QPalette::WindowText),
             QColor(0xE0, 0xE0, 0xE0));
    QVERIFY(qobject_cast<QCheckBox *>(built.controls.value(u"chkDirect"_s))->isChecked());

    auto *name = qobject_cast<sevText *>(built.controls.value(u"txtName"_s));
    QCOMPARE(name->captionGradientStart(), QColor(Qt::black));
    QCOMPARE(name->captionGradientEnd(), QColor(0x80, 0x80, 0x80));
    QCOMPARE(name->borderColor(), QColor(0x80, 0x80, 0x80));
    QVERIFY(name->isReadOnly());

    // Several lines, held to the maximum length also when typed.
    auto *comment = qobject_cast<sevText *>(built.controls.value(u"txtComment"_s));
    QVERIFY(comment->isMultiLine() && comment->plainTextEdit() && !comment->lineEdit());
    QTest::keyClicks(comment->plainTextEdit(), u"abcdefg"_s);
    QCOMPARE(comment->text(), u"abcde"_s);
    comment->setText(u"a\nb"_s);
    QCOMPARE(comment->text(), u"a\nb"_s);

    // The unit text takes the field's right end, outside the text.
    auto *bitrate = qobject_cast<sevText *>(built.controls.value(u"txtBitrate"_s));
    QCOMPARE(bitrate->unitText(), u"kbps"_s);
    QVERIFY(bitrate->lineEdit()->geometry().right() < bitrate->width() - 20);

    // An editable drop-down takes typed text; a plain one does not.
    auto *genre = qobject_cast<sevText *>(built.controls.value(u"cboGenre(0)"_s));
    auto *favourite = qobject_cast<sevText *>(built.controls.value(u"cboFavorit"_s));
    genre->addItem(u"Pop"_s);
    favourite->addItem(u"ja"_s);
    QTest::keyClicks(genre->comboBox()->lineEdit(), u"Jazz"_s);
    QTest::keyClicks(favourite->comboBox()->lineEdit(), u"Jazz"_s);
    QCOMPARE(genre->text(), u"Jazz"_s);
    QCOMPARE(favourite->text(), QString());
}

void tst_WindowBuilder::windowStyles_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<bool>("closeBox");
    QTest::addColumn<bool>("minBox");
    QTest::addColumn<bool>("maxBox");
    QTest::addColumn<bool>("frameless");
    QTest::newRow("preset window") << u"border=fixedsingle nocontrolbox"_s << true << false << false << false << false;
    QTest::newRow("editor") << u"border=fixedsingle"_s << true << true << false << false << false;
    QTest::newRow("dialog frame") << u"border=fixeddialog"_s << true << true << false << false << false;
    QTest::newRow("all boxes") << u"minbutton maxbutton"_s << false << true << true << true << false;
    QTest::newRow("no border") << u"border=none"_s << true << false << false << false << true;
}

void tst_WindowBuilder::windowStyles()
{
    QFETCH(QString, keys);
    QFETCH(bool, fixed);
    QFETCH(bool, closeBox);
    QFETCH(bool, minBox);
    QFETCH(bool, maxBox);
    QFETCH(bool, frameless);
    const Opened o = writeDefinition(u"window frmTest 0 0 3000 1500 "_s + keys + u'\n');
    FormDialog dialog(u"frmTest"_s, nullptr, o.path);
    QVERIFY2(dialog.definitionError().isEmpty(), qPrintable(dialog.definitionError()));
    const Qt::WindowFlags f = dialog.windowFlags();
    QCOMPARE(dialog.size(), QSize(200, 100));
    QCOMPARE(dialog.minimumSize() == dialog.maximumSize(), fixed);
    QCOMPARE(f.testFlag(Qt::WindowCloseButtonHint), closeBox);
    QCOMPARE(f.testFlag(Qt::WindowSystemMenuHint), closeBox);
    QCOMPARE(f.testFlag(Qt::WindowMinimizeButtonHint), minBox);
    QCOMPARE(f.testFlag(Qt::WindowMaximizeButtonHint), maxBox);
    QCOMPARE(f.testFlag(Qt::FramelessWindowHint), frameless);
    QCOMPARE(dialog.windowStyle().controlBox, !keys.contains(u"nocontrolbox"_s));
}

void tst_WindowBuilder::dialogCentresOverItsOwner()
{
    QWidget owner(nullptr, Qt::Window | Qt::FramelessWindowHint);
    owner.setGeometry(100, 50, 762, 665);
    const Opened o = writeDefinition(DialogDefinition);
    CountingDialog dialog(u"frmTest"_s, &owner, o.path);
    QCOMPARE(dialog.parentWidget(), &owner);
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.unload(); });
    dialog.showAsDefined();
    QCOMPARE(dialog.loads, 1);
    QVERIFY(!dialog.visibleAtLoad);
    // 100 + 762 / 2 - 482 / 2 and 50 + 665 / 2 - 244 / 2, in whole pixels.
    QCOMPARE(dialog.pos(), QPoint(240, 260));

    // Near the screen's edge it still centres over the owner.
    owner.move(-300, 0);
    CountingDialog again(u"frmTest"_s, &owner, o.path);
    again.centreOverOwner();
    QCOMPARE(again.pos(), QPoint(-160, 210));
}

void tst_WindowBuilder::dialogCloses_data()
{
    QTest::addColumn<bool>("controlBox");
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("allow");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("requests");
    QTest::newRow("no box: Escape") << false << u"escape"_s << true << false << 0;
    QTest::newRow("no box: window manager") << false << u"close"_s << true << false << 0;
    QTest::newRow("no box: own button") << false << u"unload"_s << true << true << 1;
    QTest::newRow("no box: own button, refused") << false << u"unload"_s << false << false << 1;
    QTest::newRow("box: Escape") << true << u"escape"_s << true << true << 1;
    QTest::newRow("box: window manager") << true << u"close"_s << true << true << 1;
    QTest::newRow("box: window manager, refused") << true << u"close"_s << false << false << 1;
}

void tst_WindowBuilder::dialogCloses()
{
    QFETCH(bool, controlBox);
    QFETCH(QString, way);
    QFETCH(bool, allow);
    QFETCH(bool, closed);
    QFETCH(int, requests);
    const Opened o = writeDefinition(u"window frmTest 0 0 3000 1500 border=fixedsingle "_s
                                     + (controlBox ? QString() : u"nocontrolbox"_s) + u'\n');
    QWidget owner;
    CountingDialog dialog(u"frmTest"_s, &owner, o.path);
    dialog.allowClose = allow;
    QSignalSpy unloaded(&dialog, &FormDialog::unloaded);
    dialog.showModeless();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (way == u"escape")
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else if (way == u"close")
        dialog.close();
    else
        dialog.unload();
    QCOMPARE(!dialog.isVisible(), closed);
    QCOMPARE(unloaded.size(), closed ? 1 : 0);
    QCOMPARE(dialog.requests, requests);
}

void tst_WindowBuilder::modalDialogReturnsWhenItsButtonUnloadsIt()
{
    QWidget owner;
    const Opened o = writeDefinition(DialogDefinition);
    CountingDialog dialog(u"frmTest"_s, &owner, o.path);
    auto *fake = dialog.ctl<QPushButton>(u"btnFake");
    QVERIFY(fake);
    connect(fake, &QPushButton::clicked, &dialog, [&dialog] { dialog.unload(); });
    bool wasModal = false;
    QTimer::singleShot(0, &dialog, [&] {
        wasModal = QApplication::activeModalWidget() == &dialog;
        QTest::keyClick(&dialog, Qt::Key_Escape); // no control box: stays
        if (dialog.isVisible())
            fake->click();
    });
    dialog.showModal();
    QVERIFY(wasModal);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.requests, 1);
}

QTEST_MAIN(tst_WindowBuilder)
#include "tst_windowbuilder.moc"
