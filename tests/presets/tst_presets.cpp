// The preset buttons, the assignment window and the preset editor on the
// real main window of the running program, over a small catalogue.

#include "catalogue/presetbuttons.h"
#include "platform/controls/mybutton.h"
#include "platform/controls/sevtext.h"
#include "platform/db/database.h"
#include "platform/shell/messagebox.h"
#include "engine/database.h"
#include "player/formdialog.h"
#include "player/frmnetradio.h"
#include "player/frmstatus.h"
#include "engine/playback.h"
#include "app/startup.h"
#include "player/stationlist.h"
#include "tests/db/catalogueFixture.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/tooltiptext.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace tonvista;
using testsupport::LoopbackServer;
using testsupport::Response;

namespace {

struct Shown {
    QString text;
    QString title;
    shell::MessageIcon icon;
    shell::MessageButtons buttons;
};

// The program's data folder under the user's Documents location; the trailing slash lets
// cataloguePath() append a file name, and makeWorkingCatalogue() wipes and recreates this whole
// folder.
QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u"/Tonvista/"_s;
}

// The catalogue file the tests build before start() and then expect the main window's preset
// buttons to reflect.
QString cataloguePath()
{
    return dataFolder() + u"list.tvl"_s;
}

// Slots as the settings row holds them: "M1" -> value (an invalid QVariant
// stores Null).
using Settings = QVariantMap;

// Three stations; the settings row with the given preset fields.
void makeWorkingCatalogue(const Settings &settings, const QByteArray &streamBase = "http://127.0.0.1:9")
{
    // Removing the folder first means no file from an earlier test function or data row survives
    // into this one.
    QDir(dataFolder()).removeRecursively();
    // A failing QVERIFY here returns from this helper only and records the failure for the running
    // test.
    QVERIFY(QDir().mkpath(dataFolder()));
    // The default base is for tests that serve no stream; presetClickPlaysAndMovesTheHighlight
    // passes the loopback server's URL so "/alpha" reaches its route.
    const QString base = QString::fromLatin1(streamBase);
    // Stations are numbered 1 to 3. Only Alpha carries extra fields, which the click test reads
    // back: Ort becomes lblOrt, SenderLink the tag of btnWeb, and Absenkung 70.0 the "70 %" of
    // lblVolChan.
    fixture::makeCatalogue(cataloguePath(),
                           {fixture::station(1, u"Alpha"_s,
                                             {{u"SenderUrl"_s, QString(base + u"/alpha"_s)},
                                              {u"Ort"_s, u"Bonn"_s},
                                              {u"Land"_s, u"AUT"_s},
                                              {u"SenderLink"_s, u"http://alpha.example/"_s},
                                              {u"Absenkung"_s, 70.0}}),
                            fixture::station(2, u"Beta"_s, {{u"SenderUrl"_s, QString(base + u"/beta"_s)}}),
                            fixture::station(3, u"Gamma"_s, {{u"SenderUrl"_s, QString(base + u"/gamma"_s)}})});
    db::Database db;
    // Reopened exclusively and writable so the preset fields can be set after the fixture has
    // written the file.
    QVERIFY(db.open(cataloguePath(), db::Sharing::Exclusive, db::Access::Writable));
    // Each key is spliced in as a column name and its value is bound. With no WHERE clause every
    // row of einstellungen gets it. The no-row case in startupLoadsTheSlots therefore deletes the
    // row afterwards instead.
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        QVERIFY2(db.execute(u"UPDATE einstellungen SET %1 = ?"_s.arg(it.key()), {it.value()}),
                 qPrintable(db.lastError()));
    // Closed before the test calls start(), so the program can open the file itself; a held
    // exclusive open is what unreadableSlotsKeepTheWindowOpen uses to block it.
    QVERIFY(db.close());
}

// A value of the settings row as the file holds it: "NULL" for Null.
QString stored(const QString &expression)
{
    db::Database db;
    // Shared and read-only. A failure yields a sentinel text instead of an abort, so a failing
    // QCOMPARE shows why.
    if (!db.open(cataloguePath(), db::Sharing::Shared, db::Access::ReadOnly))
        return u"<no file>"_s;
    db::Recordset rs;
    // The expression is spliced in whole, so callers can ask for an SQL expression such as
    // typeof(M4) as well as a plain column.
    if (!rs.open(db, u"SELECT "_s + expression + u" AS v FROM einstellungen"_s, db::RecordsetKind::Snapshot)
        || rs.isEof())
        return u"<no row>"_s;
    // A missing or Null value becomes "NULL", while empty text stays "". Tests can tell a slot
    // cleared to "" from one holding Null.
    const QVariant v = rs.value(u"v").value_or(QVariant());
    return v.isNull() ? u"NULL"_s : v.toString();
}

QByteArray catalogueBytes()
{
    QFile f(cataloguePath());
    // The whole file as raw bytes, for before-and-after comparisons; empty if the file cannot be
    // opened.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A button as the user sees it: tag, tooltip, enabled, pressed, highlighted.
QString look(const MyButton *b)
{
    // Yields "tag|tooltip|on" or "...|off", plus "|down" when the toggle is set and "|lit" when
    // highlighted, e.g. "1|Alpha|on|down|lit". The tooltip goes through toolTipAsShown so
    // rich-text wrapping compares as displayed text.
    return b->tag() + u'|' + testsupport::toolTipAsShown(b->toolTip()) + u'|' + (b->isEnabled() ? u"on"_s : u"off"_s)
           + (b->togglevalue() ? u"|down"_s : u""_s) + (hasPresetHighlight(b) ? u"|lit"_s : u""_s);
}

void clickRow(QTreeView *view, int row)
{
    // Rows are counted from 1 like the slots, hence row - 1. The click lands on the centre of the
    // row's first column, in viewport coordinates.
    const QRect r = view->visualRect(view->model()->index(row - 1, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
}

QString rowText(QTreeView *view, int row, int column)
{
    // Same 1-based rows. Column 0 holds the slot number and 1 the name; in the editor, hidden
    // column 2 holds the station number.
    return view->model()->index(row - 1, column).data().toString();
}

} // namespace

// Each test function builds a catalogue, starts a fresh MainProgram through start(), drives it
// with real clicks, and cleanup() destroys it again.
class tst_Presets final : public QObject
{
    Q_OBJECT

private:
    // Every message box request the program makes, in order; filled by the handler set in
    // initTestCase.
    QList<Shown> m_shown;
    // The answer the handler gives to Yes/No boxes; init() resets it to Yes for each test function
    // and data row.
    shell::MessageResult m_answer = shell::MessageResult::Yes;
    std::unique_ptr<MainProgram> m_program;

    // Dereferences m_program, so it is valid only between start() and cleanup().
    frmNetRadio &window() const { return m_program->window(); }
    MyButton *button(int n) const { return presetButton(window(), n); }
    // The looks of buttons 1 to 6 in slot order, compared as one list.
    QStringList looks() const
    {
        QStringList all;
        for (int n = 1; n <= 6; ++n)
            all << look(button(n));
        return all;
    }

    void start()
    {
        // Must follow makeWorkingCatalogue(): the program reads the catalogue as it starts, and
        // the test then expects the buttons to show it.
        m_program = std::make_unique<MainProgram>();
        QCOMPARE(m_program->InitMainWindow(), MainProgram::Outcome::Running);
        window().show();
        // Waiting for exposure makes later mouse clicks land on a mapped window.
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        m_shown.clear();
    }

    // Clicks opener and runs body on the modal window it opens; closes the
    // window afterwards if body left it open.
    void withModal(QAbstractButton *opener, const std::function<void(FormDialog &)> &body)
    {
        bool ran = false;
        // A zero timer fires at the next pass of an event loop. A modal window opened by the click
        // runs its own loop, so body runs while that window is up, before mouseClick returns.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<FormDialog *>(QApplication::activeModalWidget());
            // No modal window at that point leaves ran false, and the QVERIFY2 below fails.
            if (!dialog)
                return;
            ran = true;
            body(*dialog);
            // unload() ends the modal loop when body left the window open, so mouseClick can
            // return.
            if (dialog->isVisible())
                dialog->unload();
        });
        QTest::mouseClick(opener, Qt::LeftButton);
        QVERIFY2(ran, "no modal window opened");
    }
    MyButton *assignmentOpener() const { return window().ctl<MyButton>(u"btnFestsender"); }
    MyButton *editorOpener() const { return window().ctl<MyButton>(u"btnMemoB"); }

private Q_SLOTS:
    void initTestCase()
    {
        // Installed once for all test functions. It records each request and answers Yes/No boxes
        // with m_answer, every other box with Ok.
        shell::setMessageHandler([this](const shell::MessageRequest &r) {
            m_shown.append({r.text, r.title, r.icon, r.buttons});
            return r.buttons == shell::MessageButtons::YesNo ? m_answer : shell::MessageResult::Ok;
        });
    }
    void init()
    {
        m_shown.clear();
        m_answer = shell::MessageResult::Yes;
    }
    void cleanup()
    {
        // Closing the status window that a save leaves up keeps it out of later tests;
        // editorCancelKeepsEverything expects frmStatus::loaded() to be null.
        if (frmStatus *status = frmStatus::loaded())
            status->close();
        // Destroys the program after its status window, so the next start() begins from nothing.
        m_program.reset();
    }

    void startupLoadsTheSlots_data();
    void startupLoadsTheSlots();
    void presetClickPlaysAndMovesTheHighlight();
    void presetOfNoStationFailsInTheEngine();
    void assignToFreeSlot();
    void assignToOccupiedSlot_data();
    void assignToOccupiedSlot();
    void editorMovesAndSaves();
    void editorButtonsFollowTheRow_data();
    void editorButtonsFollowTheRow();
    void editorClearThenSave();
    void editorCancelKeepsEverything();
    void freeSlotWithAnOldName_data();
    void freeSlotWithAnOldName();
    void unreadableSlotsKeepTheWindowOpen_data();
    void unreadableSlotsKeepTheWindowOpen();
    void unwritableSlotsChangeNothing_data();
    void unwritableSlotsChangeNothing();
    void stationTextsShowAsTyped_data();
    void stationTextsShowAsTyped();
};

void tst_Presets::startupLoadsTheSlots_data()
{
    QTest::addColumn<Settings>("settings");
    QTest::addColumn<bool>("withRow");
    QTest::addColumn<QStringList>("looks");
    // M1 is a full slot. M2 has a number with a Null name: an empty tooltip, still on. M3 ("") and
    // M5 (Null) are free and show the default look despite their old names. M4 names no station
    // yet keeps its saved name and stays on. M6 is stored as an integer and reads like text.
    QTest::newRow("filled, free, Null, no such station")
        << Settings{{u"M1"_s, u"1"_s},    {u"M1name"_s, u"Alpha"_s}, {u"M2"_s, u"2"_s},
                    {u"M2name"_s, QVariant()}, {u"M3"_s, u""_s},    {u"M3name"_s, u"Old"_s},
                    {u"M4"_s, u"999"_s},  {u"M4name"_s, u"Gone"_s},  {u"M5"_s, QVariant()},
                    {u"M5name"_s, u"Old"_s}, {u"M6"_s, 3},            {u"M6name"_s, u"Gamma"_s}}
        << true
        << QStringList{u"1|Alpha|on"_s, u"2||on"_s, u"|Festsender|off"_s,
                       u"999|Gone|on"_s, u"|Festsender|off"_s, u"3|Gamma|on"_s};
    // With no settings row all six slots load as free.
    QTest::newRow("no settings row")
        << Settings{} << false
        << QStringList{u"|Festsender|off"_s, u"|Festsender|off"_s, u"|Festsender|off"_s,
                       u"|Festsender|off"_s, u"|Festsender|off"_s, u"|Festsender|off"_s};
}

void tst_Presets::startupLoadsTheSlots()
{
    QFETCH(Settings, settings);
    QFETCH(bool, withRow);
    QFETCH(QStringList, looks);
    makeWorkingCatalogue(settings);
    // The settings row is deleted only after makeWorkingCatalogue() has filled it, so startup
    // finds none.
    if (!withRow) {
        db::Database db;
        QVERIFY(db.open(cataloguePath(), db::Sharing::Exclusive, db::Access::Writable));
        QVERIFY(db.execute(u"DELETE FROM einstellungen"_s));
        QVERIFY(db.close());
    }
    start();
    // this-> picks the member function over the fetched local list of the same name.
    QCOMPARE(this->looks(), looks);
    QVERIFY(m_shown.isEmpty());
}

void tst_Presets::presetClickPlaysAndMovesTheHighlight()
{
    const QByteArray mp3 = testsupport::fixture("tone440.mp3");
    QVERIFY(!mp3.isEmpty());
    LoopbackServer server;
    // An ICY status line with icy-name and icy-br headers; the test later waits for "Radio Alpha"
    // to reach lblName.
    server.route("/alpha", Response(QByteArrayLiteral("ICY 200 OK"))
                               .header("content-type", "audio/mpeg")
                               .header("icy-name", "Radio Alpha")
                               .header("icy-br", "128")
                               .body(mp3.repeated(4))
                               .hold());
    QVERIFY(server.start());
    // Slots 1 and 6 both hold Alpha, so the test can check that only the clicked button lights up.
    makeWorkingCatalogue({{u"M1"_s, u"1"_s}, {u"M1name"_s, u"Alpha"_s},
                          {u"M2"_s, u"2"_s}, {u"M2name"_s, u"Beta"_s},
                          {u"M6"_s, u"1"_s}, {u"M6name"_s, u"Alpha"_s}},
                         server.url(""));
    start();
    QCOMPARE(int(CurrentStation.nr), 4); // AktNr's default names no station here

    // Clicking preset 1 presses and lights it, makes station 1 current, starts playback and fills
    // the main window from Alpha's fields.
    QTest::mouseClick(button(1), Qt::LeftButton);
    QCOMPARE(looks(), (QStringList{u"1|Alpha|on|down|lit"_s, u"2|Beta|on"_s, u"|Festsender|off"_s,
                                   u"|Festsender|off"_s, u"|Festsender|off"_s, u"1|Alpha|on"_s}));
    QCOMPARE(int(CurrentStation.nr), 1);
    QCOMPARE(CurrentStation.SenderName, u"Alpha"_s);
    QCOMPARE(m_program->playback().playedStationNr(), u"1"_s);
    QCOMPARE(window().ctl<MyButton>(u"btnWeb")->tag(), u"http://alpha.example/"_s);
    QCOMPARE(window().ctl<QLabel>(u"lblOrt")->text(), u"Bonn"_s);
    QCOMPARE(window().ctl<QLabel>(u"lblVolChan")->text(), u"70 %"_s);
    QVERIFY(window().ctl<MyButton>(u"Command1")->isEnabled());
    QVERIFY(window().ctl<QTimer>(u"tmrChart")->isActive());
    QVERIFY(window().ctl<QTimer>(u"tmrProgress")->isActive());
    // The station list's selection follows the preset to station 1.
    StationList *list = stationList();
    QVERIFY(list && list->selectedRow() >= 0);
    QCOMPARE(list->model()->row(list->selectedRow()).number, 1);
    // The stream plays: its header reaches the main window.
    QTRY_COMPARE_WITH_TIMEOUT(window().ctl<QLabel>(u"lblName")->text(), u"Radio Alpha"_s, 20000);
    QCOMPARE(server.requests().first().target, QByteArray("/alpha"));

    // The same station on a second button: only the clicked one lights up.
    QTest::mouseClick(button(6), Qt::LeftButton);
    QCOMPARE(looks(), (QStringList{u"1|Alpha|on"_s, u"2|Beta|on"_s, u"|Festsender|off"_s,
                                   u"|Festsender|off"_s, u"|Festsender|off"_s, u"1|Alpha|on|down|lit"_s}));
    QCOMPARE(int(CurrentStation.nr), 1);

    // Clicking the pressed preset releases it and keeps its highlight.
    QTest::mouseClick(button(6), Qt::LeftButton);
    QCOMPARE(look(button(6)), u"1|Alpha|on|lit"_s);
    // Waiting for the connect thread to end before cleanup() destroys the program.
    QTRY_VERIFY_WITH_TIMEOUT(!m_program->playback().connectThreadRunning(), 20000);
}

// A slot whose number names no row plays as a blank row does: the connect
// fails with the engine's box, the program and the file stay usable.
void tst_Presets::presetOfNoStationFailsInTheEngine()
{
    // Only slot 4 is set, to a number with no row in liste.
    makeWorkingCatalogue({{u"M4"_s, u"999"_s}, {u"M4name"_s, u"Gone"_s}});
    start();
    QTest::mouseClick(button(4), Qt::LeftButton);
    QCOMPARE(look(button(4)), u"999|Gone|on|down|lit"_s);
    // The slot's number becomes CurrentStation.nr anyway, with an empty SenderUrl.
    QCOMPARE(int(CurrentStation.nr), 999);
    QVERIFY(CurrentStation.SenderUrl.isEmpty());
    QVERIFY(!isSharedPairHeld());
    QTRY_VERIFY_WITH_TIMEOUT(!m_program->playback().connectThreadRunning(), 20000);
    // Exactly one box, titled "Error", from the failing connect.
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown.first().title, u"Error"_s);
    // The slot is left as stored.
    QCOMPARE(stored(u"M4"_s), u"999"_s);
}

void tst_Presets::assignToFreeSlot()
{
    makeWorkingCatalogue({{u"M1"_s, u"1"_s}, {u"M1name"_s, u"Alpha"_s}});
    start();
    // Makes Gamma the current station; the assignment window shows its name and saves its number.
    ReadStationRecord(3);
    withModal(assignmentOpener(), [](FormDialog &dialog) {
        QCOMPARE(dialog.objectName(), u"frmFestsender"_s);
        QCOMPARE(dialog.windowTitle(), u"Radiosender als Festsender festlegen"_s);
        QCOMPARE(dialog.ctl<sevText>(u"txtSendername")->text(), u"Gamma"_s);
        auto *save = dialog.ctl<MyButton>(u"Command1");
        // Saving stays disabled until a slot row is picked.
        QVERIFY(!save->isEnabled());
        auto *view = dialog.ctl<QTreeView>(u"lstvFestsender");
        // The tester checks the model's consistency while it is in scope, which is the rest of
        // body.
        QAbstractItemModelTester tester(view->model());
        QCOMPARE(view->model()->rowCount(), 6);
        for (int row = 1; row <= 6; ++row) {
            QCOMPARE(rowText(view, row, 0), QString::number(row));
            QCOMPARE(rowText(view, row, 1), row == 1 ? u"Alpha"_s : QString());
        }
        QVERIFY(view->selectionModel()->selectedRows().isEmpty());
        // Row 4 is free, so picking it enables saving and no question is asked.
        clickRow(view, 4);
        QVERIFY(save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    });
    QVERIFY(m_shown.isEmpty());
    QCOMPARE(stored(u"M4"_s), u"3"_s);
    // The number is stored as text even though station numbers are integers.
    QCOMPARE(stored(u"typeof(M4)"_s), u"text"_s);
    QCOMPARE(stored(u"M4name"_s), u"Gamma"_s);
    QCOMPARE(look(button(4)), u"3|Gamma|on"_s);
    QCOMPARE(look(button(1)), u"1|Alpha|on"_s);
    // After the window closes, focus goes to knob1.
    QCOMPARE(window().focusWidget(), static_cast<QWidget *>(m_program->knob1()));
    frmStatus *status = frmStatus::loaded();
    QVERIFY(status && status->isVisible());
    // The status text begins with a newline, and its Timer1 is running.
    QCOMPARE(status->lblStatus()->text(), u"\nRadiosender zum Festsender 4 hinzugef\u00fcgt"_s);
    QVERIFY(status->Timer1()->isActive());
}

void tst_Presets::assignToOccupiedSlot_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("storedNumber");
    QTest::addColumn<QString>("buttonLook");
    // Slot 1 is taken: Yes overwrites it, No keeps Alpha. Slot 2 holds a number with an empty name
    // and is overwritten without the question.
    QTest::newRow("taken, yes") << 1 << true << true << u"3"_s << u"3|Gamma|on|lit"_s;
    QTest::newRow("taken, no") << 1 << false << true << u"1"_s << u"1|Alpha|on|lit"_s;
    QTest::newRow("number without name") << 2 << false << false << u"3"_s << u"3|Gamma|on"_s;
}

void tst_Presets::assignToOccupiedSlot()
{
    QFETCH(int, slot);
    QFETCH(bool, yes);
    QFETCH(bool, asked);
    QFETCH(QString, storedNumber);
    QFETCH(QString, buttonLook);
    makeWorkingCatalogue({{u"M1"_s, u"1"_s}, {u"M1name"_s, u"Alpha"_s},
                          {u"M2"_s, u"2"_s}, {u"M2name"_s, u""_s},
                          {u"M6"_s, u"3"_s}, {u"M6name"_s, u"Gamma"_s}});
    start();
    // Lit directly, as if preset 1 were playing; in both slot-1 rows the light survives the
    // reassignment.
    setPresetHighlight(button(1), true); // preset 1 plays
    ReadStationRecord(3);
    // The handler returns this to the Yes/No question.
    m_answer = yes ? shell::MessageResult::Yes : shell::MessageResult::No;
    withModal(assignmentOpener(), [&](FormDialog &dialog) {
        auto *view = dialog.ctl<QTreeView>(u"lstvFestsender");
        clickRow(view, slot);
        QTest::mouseClick(dialog.ctl<MyButton>(u"Command1"), Qt::LeftButton);
        // The window stays open after Save only when the question was answered No.
        QCOMPARE(dialog.isVisible(), asked && !yes);
        if (dialog.isVisible()) {
            // The clicked slot stays selected; MyButton1 then closes without saving.
            QCOMPARE(view->selectionModel()->selectedRows().value(0).row(), slot - 1);
            QTest::mouseClick(dialog.ctl<MyButton>(u"MyButton1"), Qt::LeftButton);
            QVERIFY(!dialog.isVisible());
        }
    });
    QCOMPARE(m_shown.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(m_shown.first().text,
                 u"Der Festsender-Button ist bereits belegt, soll dieser trotzdem verwendet werden?"_s);
        QCOMPARE(m_shown.first().title, u"Info"_s);
        QCOMPARE(m_shown.first().icon, shell::MessageIcon::Question);
        QCOMPARE(m_shown.first().buttons, shell::MessageButtons::YesNo);
    }
    QCOMPARE(stored(u"M%1"_s.arg(slot)), storedNumber);
    QCOMPARE(look(button(slot)), buttonLook);
    // The station on button 6 stays there too.
    QCOMPARE(look(button(6)), u"3|Gamma|on"_s);
}

void tst_Presets::editorMovesAndSaves()
{
    // M1 is an integer here and M2 text, so the editor reads both.
    makeWorkingCatalogue({{u"M1"_s, 1}, {u"M1name"_s, u"Alpha"_s}, {u"M2"_s, u"2"_s}, {u"M2name"_s, u"Beta"_s}});
    start();
    // Button 1 pressed and lit, button 2 lit, to see which highlights a save keeps.
    setPresetHighlight(button(1), true);
    button(1)->setTogglevalue(true);
    setPresetHighlight(button(2), true);
    withModal(editorOpener(), [](FormDialog &dialog) {
        QCOMPARE(dialog.windowTitle(), u"Festsender bearbeiten"_s);
        auto *view = dialog.ctl<QTreeView>(u"lstvFestsender");
        QAbstractItemModelTester tester(view->model());
        // Column 2 is hidden; it holds each slot's station number.
        QVERIFY(view->isColumnHidden(2));
        QCOMPARE(rowText(view, 1, 2), u"1"_s);
        QCOMPARE(rowText(view, 2, 2), u"2"_s);
        auto *up = dialog.ctl<MyButton>(u"btnUp");
        auto *down = dialog.ctl<MyButton>(u"btnDown");
        auto *del = dialog.ctl<MyButton>(u"btnDelete");
        auto *save = dialog.ctl<MyButton>(u"Command1");
        // With no row selected, none of the four buttons is enabled.
        QVERIFY(!up->isEnabled() && !down->isEnabled() && !del->isEnabled() && !save->isEnabled());
        QVERIFY(!up->picture().isNull() && !down->picture().isNull() && !del->picture().isNull());

        clickRow(view, 1);
        // The first row cannot move up.
        QVERIFY(!up->isEnabled() && down->isEnabled() && del->isEnabled());
        // Each Down swaps the row with the one below and the selection follows. Alpha goes from
        // row 1 to row 2, then row 3: Beta, free, Alpha. That leaves selection index 2.
        QTest::mouseClick(down, Qt::LeftButton);
        QTest::mouseClick(down, Qt::LeftButton);
        QCOMPARE(view->selectionModel()->selectedRows().value(0).row(), 2);
        QVERIFY(up->isEnabled() && down->isEnabled() && del->isEnabled() && save->isEnabled());
        QStringList rows;
        for (int row = 1; row <= 3; ++row)
            rows << rowText(view, row, 0) + u':' + rowText(view, row, 1) + u':' + rowText(view, row, 2);
        QCOMPARE(rows, (QStringList{u"1:Beta:2"_s, u"2::"_s, u"3:Alpha:1"_s}));
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    });
    QVERIFY(m_shown.isEmpty());
    // Button 1, the row last clicked, alone loses its highlight.
    QCOMPARE(looks(), (QStringList{u"2|Beta|on"_s, u"||off|lit"_s, u"1|Alpha|on"_s,
                                   u"||off"_s, u"||off"_s, u"||off"_s}));
    QStringList row;
    for (int n = 1; n <= 6; ++n)
        row << stored(u"M%1"_s.arg(n)) + u'/' + stored(u"M%1name"_s.arg(n)) + u'/' + stored(u"typeof(M%1)"_s.arg(n));
    // All six slots are written back as text, freed ones as empty text, not Null.
    QCOMPARE(row, (QStringList{u"2/Beta/text"_s, u"//text"_s, u"1/Alpha/text"_s,
                               u"//text"_s, u"//text"_s, u"//text"_s}));
    QCOMPARE(frmStatus::loaded()->lblStatus()->text(), u"\nBelegung Festsender ge\u00e4ndert."_s);
}

void tst_Presets::editorButtonsFollowTheRow_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("enabled"); // up, down, delete
    // Letters stand for up, down and delete enabled, "-" for disabled. Row 3 is free, so nothing
    // is enabled. Row 6 holds Gamma and has no row below, so Down stays off.
    QTest::newRow("first") << 1 << u"-DX"_s;
    QTest::newRow("middle") << 2 << u"UDX"_s;
    QTest::newRow("free") << 3 << u"---"_s;
    QTest::newRow("last") << 6 << u"U-X"_s;
}

void tst_Presets::editorButtonsFollowTheRow()
{
    QFETCH(int, row);
    QFETCH(QString, enabled);
    makeWorkingCatalogue({{u"M1"_s, u"1"_s}, {u"M1name"_s, u"Alpha"_s}, {u"M2"_s, u"2"_s},
                          {u"M2name"_s, u"Beta"_s}, {u"M6"_s, u"3"_s}, {u"M6name"_s, u"Gamma"_s}});
    start();
    withModal(editorOpener(), [&](FormDialog &dialog) {
        clickRow(dialog.ctl<QTreeView>(u"lstvFestsender"), row);
        const QString shown = QString(dialog.ctl<MyButton>(u"btnUp")->isEnabled() ? u'U' : u'-')
                              + (dialog.ctl<MyButton>(u"btnDown")->isEnabled() ? u'D' : u'-')
                              + (dialog.ctl<MyButton>(u"btnDelete")->isEnabled() ? u'X' : u'-');
        QCOMPARE(shown, enabled);
        // Only selecting a row, with no change, leaves saving disabled.
        QVERIFY(!dialog.ctl<MyButton>(u"Command1")->isEnabled());
    });
}

void tst_Presets::editorClearThenSave()
{
    makeWorkingCatalogue({{u"M1"_s, u"1"_s}, {u"M1name"_s, u"Alpha"_s}, {u"M2"_s, u"2"_s}, {u"M2name"_s, u"Beta"_s}});
    start();
    withModal(editorOpener(), [](FormDialog &dialog) {
        auto *view = dialog.ctl<QTreeView>(u"lstvFestsender");
        clickRow(view, 2);
        // Delete empties the row's name and number in the list; the row is then free, so Delete
        // and Up turn off.
        QTest::mouseClick(dialog.ctl<MyButton>(u"btnDelete"), Qt::LeftButton);
        QCOMPARE(rowText(view, 2, 1), QString());
        QCOMPARE(rowText(view, 2, 2), QString());
        QVERIFY(!dialog.ctl<MyButton>(u"btnDelete")->isEnabled());
        QVERIFY(!dialog.ctl<MyButton>(u"btnUp")->isEnabled());
        QTest::mouseClick(dialog.ctl<MyButton>(u"Command1"), Qt::LeftButton);
    });
    // The cleared slot is stored as empty text; stored() would have said "NULL" for Null.
    QCOMPARE(stored(u"M2"_s), QString());
    QCOMPARE(stored(u"M2name"_s), QString());
    // After an editor save, a free slot has an empty tooltip rather than the startup "Festsender"
    // one.
    QCOMPARE(look(button(2)), u"||off"_s);
    QCOMPARE(look(button(1)), u"1|Alpha|on"_s);
}

void tst_Presets::editorCancelKeepsEverything()
{
    makeWorkingCatalogue({{u"M1"_s, u"1"_s}, {u"M1name"_s, u"Alpha"_s}, {u"M2"_s, u"2"_s}, {u"M2name"_s, u"Beta"_s}});
    start();
    setPresetHighlight(button(2), true);
    // The file's bytes and the buttons' looks are captured before the edits, to show that
    // cancelling leaves both identical.
    const QByteArray before = catalogueBytes();
    const QStringList looksBefore = looks();
    withModal(editorOpener(), [](FormDialog &dialog) {
        auto *view = dialog.ctl<QTreeView>(u"lstvFestsender");
        clickRow(view, 1);
        QTest::mouseClick(dialog.ctl<MyButton>(u"btnDown"), Qt::LeftButton);
        QTest::mouseClick(dialog.ctl<MyButton>(u"btnDelete"), Qt::LeftButton);
        // MyButton1 closes the editor without saving, so the Down and the Delete are dropped.
        QTest::mouseClick(dialog.ctl<MyButton>(u"MyButton1"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    });
    QCOMPARE(catalogueBytes(), before);
    QCOMPARE(looks(), looksBefore);
    // Without a save, no status window is ever loaded.
    QVERIFY(!frmStatus::loaded());
}

void tst_Presets::freeSlotWithAnOldName_data()
{
    QTest::addColumn<bool>("editor");
    QTest::newRow("assignment") << false;
    QTest::newRow("editor") << true;
}

// A slot freed by another tool may keep the name it had: it is free all the
// same, shows no name, is taken without the question and stays off.
void tst_Presets::freeSlotWithAnOldName()
{
    QFETCH(bool, editor);
    // Slot 3 holds empty text and slot 5 holds Null, each with the old name "Old".
    makeWorkingCatalogue({{u"M1"_s, u"1"_s}, {u"M1name"_s, u"Alpha"_s}, {u"M3"_s, u""_s},
                          {u"M3name"_s, u"Old"_s}, {u"M5"_s, QVariant()}, {u"M5name"_s, u"Old"_s}});
    start();
    ReadStationRecord(3);
    withModal(editor ? editorOpener() : assignmentOpener(), [&](FormDialog &dialog) {
        auto *view = dialog.ctl<QTreeView>(u"lstvFestsender");
        // Neither free row shows its old name; in the editor the hidden number column is empty
        // too.
        for (int row : {3, 5}) {
            QCOMPARE(rowText(view, row, 1), QString());
            if (editor)
                QCOMPARE(rowText(view, row, 2), QString());
        }
        // In the editor, a free row enables none of Up, Down and Delete.
        clickRow(view, 3);
        if (editor) {
            QVERIFY(!dialog.ctl<MyButton>(u"btnUp")->isEnabled());
            QVERIFY(!dialog.ctl<MyButton>(u"btnDown")->isEnabled());
            QVERIFY(!dialog.ctl<MyButton>(u"btnDelete")->isEnabled());
            // Moving Alpha down enables Speichern.
            clickRow(view, 1);
            QTest::mouseClick(dialog.ctl<MyButton>(u"btnDown"), Qt::LeftButton);
        }
        QTest::mouseClick(dialog.ctl<MyButton>(u"Command1"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    });
    QVERIFY(m_shown.isEmpty()); // no question for slot 3
    if (editor) {
        // The editor's save moves Alpha to slot 2 and writes the old names of slots 3 and 5 away
        // as empty text.
        QCOMPARE(looks(), (QStringList{u"||off"_s, u"1|Alpha|on"_s, u"||off"_s,
                                       u"||off"_s, u"||off"_s, u"||off"_s}));
        QCOMPARE(stored(u"M3name"_s) + u'/' + stored(u"M5name"_s), u"/"_s);
    } else {
        // The assignment puts Gamma into free slot 3 without asking, and leaves slot 5 as startup
        // showed it.
        QCOMPARE(look(button(3)), u"3|Gamma|on"_s);
        QCOMPARE(stored(u"M3"_s) + u'/' + stored(u"M3name"_s), u"3/Gamma"_s);
        QCOMPARE(look(button(5)), u"|Festsender|off"_s);
    }
}

void tst_Presets::unreadableSlotsKeepTheWindowOpen_data()
{
    QTest::addColumn<bool>("editor");
    QTest::newRow("assignment") << false;
    QTest::newRow("editor") << true;
}

// Another program holds the file: the list stays empty, the window open.
void tst_Presets::unreadableSlotsKeepTheWindowOpen()
{
    QFETCH(bool, editor);
    makeWorkingCatalogue({{u"M1"_s, u"1"_s}, {u"M1name"_s, u"Alpha"_s}});
    start();
    // A second exclusive open while the program runs keeps the preset windows from reading the
    // slots.
    db::Database other;
    QVERIFY(other.open(cataloguePath(), db::Sharing::Exclusive, db::Access::ReadOnly));
    withModal(editor ? editorOpener() : assignmentOpener(), [](FormDialog &dialog) {
        // The list loads empty, yet the window stays open until MyButton1 closes it.
        QCOMPARE(dialog.ctl<QTreeView>(u"lstvFestsender")->model()->rowCount(), 0);
        QTest::mouseClick(dialog.ctl<MyButton>(u"MyButton1"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    });
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown.first().text, u"Liste mit Festsendern konnte nicht erstellt werden!"_s);
    QCOMPARE(m_shown.first().title, u"Fehler!"_s);
    QCOMPARE(m_shown.first().icon, shell::MessageIcon::Error);
}

void tst_Presets::unwritableSlotsChangeNothing_data()
{
    QTest::addColumn<bool>("editor");
    QTest::addColumn<QString>("message");
    QTest::newRow("assignment") << false << u"Festsender konnte nicht gespeichert werden!"_s;
    QTest::newRow("editor") << true << u"Belegung Festsender konnte nicht gespeichert werden!"_s;
}

// The settings row cannot be written: one message, the window stays open,
// the file and the main window's buttons stay as they were.
void tst_Presets::unwritableSlotsChangeNothing()
{
    QFETCH(bool, editor);
    QFETCH(QString, message);
    makeWorkingCatalogue({{u"M1"_s, u"1"_s}, {u"M1name"_s, u"Alpha"_s}});
    start();
    // Button 1 is pressed and lit, and Gamma is current, so unchanged looks also cover the
    // highlight and the toggle.
    setPresetHighlight(button(1), true);
    button(1)->setTogglevalue(true);
    ReadStationRecord(3);
    const QByteArray before = catalogueBytes();
    const QStringList looksBefore = looks();
    withModal(editor ? editorOpener() : assignmentOpener(), [&](FormDialog &dialog) {
        auto *view = dialog.ctl<QTreeView>(u"lstvFestsender");
        // Slot 1 is taken: the assignment asks first and gets the default Yes, and the editor
        // clears it so there is a change to save.
        clickRow(view, 1);
        if (editor)
            QTest::mouseClick(dialog.ctl<MyButton>(u"btnDelete"), Qt::LeftButton);
        // The lock is taken after the window has read its list, so only the write fails.
        db::Database other;
        QVERIFY(other.open(cataloguePath(), db::Sharing::Exclusive, db::Access::ReadOnly));
        QTest::mouseClick(dialog.ctl<MyButton>(u"Command1"), Qt::LeftButton);
        // A failed save leaves the window open and the main window's buttons as they were.
        QVERIFY(dialog.isVisible());
        QCOMPARE(looks(), looksBefore);
        // The lock is released before MyButton1 closes the window.
        QVERIFY(other.close());
        QTest::mouseClick(dialog.ctl<MyButton>(u"MyButton1"), Qt::LeftButton);
    });
    const QString question = u"Der Festsender-Button ist bereits belegt, soll dieser trotzdem verwendet werden?"_s;
    QCOMPARE(m_shown.size(), editor ? 1 : 2); // the assignment asks first
    QCOMPARE(m_shown.last().text, message);
    QCOMPARE(m_shown.last().title, u"Fehler!"_s);
    QCOMPARE(m_shown.last().icon, shell::MessageIcon::Error);
    if (!editor)
        QCOMPARE(m_shown.first().text, question);
    QCOMPARE(catalogueBytes(), before);
    QCOMPARE(looks(), looksBefore);
    // A status window may be loaded from elsewhere, but it must not be showing.
    QVERIFY(!frmStatus::loaded() || !frmStatus::loaded()->isVisible());
}

// A station name shows on the buttons, in the preset windows' lists and in
// the city label as typed and cut to a length a window can lay out; the
// fields, the settings row and the key of a slot keep it whole.
void tst_Presets::stationTextsShowAsTyped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // Markup must show as its own characters, so the expected display equals the input.
    const QString markup = u"<img src=\"file:///tmp/x.png\"><b>x</b>"_s;
    QTest::newRow("markup") << markup << markup;
    // The character of two units across the cut is left out whole.
    const QString head = QString(999, u'a');
    // The 999 leading units put the two units of the emoji at positions 999 and 1000; the expected
    // display drops the emoji whole and ends with an ellipsis.
    QTest::newRow("long") << QString(head + u"\U0001F600"_s + QString(40000, u'b')) << QString(head + u'\u2026');
}

void tst_Presets::stationTextsShowAsTyped()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    // A tooltip wrapped in <qt>...</qt> is rich text; since the displayed text still equals the
    // input, the markup is shown, not applied.
    const auto asRichTip = [](const QString &tip) { return tip.startsWith(u"<qt>") && tip.endsWith(u"</qt>"); };
    makeWorkingCatalogue({{u"M1"_s, u"1"_s}, {u"M1name"_s, text}});
    {
        db::Database db;
        QVERIFY(db.open(cataloguePath(), db::Sharing::Exclusive, db::Access::Writable));
        // Station 2 gets the text as name and city, for the assignment window and for lblOrt after
        // its preset plays.
        QVERIFY(db.execute(u"UPDATE liste SET SenderName = ?, Ort = ? WHERE nr = 2"_s, {text, text}));
        QVERIFY(db.close());
    }
    start();
    QCOMPARE(testsupport::toolTipAsShown(button(1)->toolTip()), shown);
    QVERIFY(asRichTip(button(1)->toolTip()));

    ReadStationRecord(2);
    withModal(assignmentOpener(), [&](FormDialog &dialog) {
        // The name field keeps the whole text, while the list row shows the display form.
        QCOMPARE(dialog.ctl<sevText>(u"txtSendername")->text(), text);
        auto *view = dialog.ctl<QTreeView>(u"lstvFestsender");
        QCOMPARE(rowText(view, 1, 1), shown);
        clickRow(view, 3);
        QTest::mouseClick(dialog.ctl<MyButton>(u"Command1"), Qt::LeftButton);
    });
    // The settings row stores the whole name, not the cut display form.
    QCOMPARE(stored(u"M3name"_s), text);
    QCOMPARE(testsupport::toolTipAsShown(button(3)->toolTip()), shown);
    QVERIFY(asRichTip(button(3)->toolTip()));

    // The editor's save writes back the whole names its list holds.
    withModal(editorOpener(), [&](FormDialog &dialog) {
        auto *view = dialog.ctl<QTreeView>(u"lstvFestsender");
        QCOMPARE(rowText(view, 3, 1), shown);
        clickRow(view, 3);
        // Moving row 3 up makes it slot 2. The save must write M2name from the list's whole name,
        // and M1name must stay whole too.
        QTest::mouseClick(dialog.ctl<MyButton>(u"btnUp"), Qt::LeftButton);
        QTest::mouseClick(dialog.ctl<MyButton>(u"Command1"), Qt::LeftButton);
    });
    QCOMPARE(stored(u"M1name"_s), text);
    QCOMPARE(stored(u"M2name"_s), text);
    QCOMPARE(testsupport::toolTipAsShown(button(2)->toolTip()), shown);

    // Playing preset 2 loads station 2, whose Ort is the text.
    QTest::mouseClick(button(2), Qt::LeftButton);
    auto *city = window().ctl<QLabel>(u"lblOrt");
    QCOMPARE(city->text(), shown);
    // Plain text format means the label shows markup as characters.
    QCOMPARE(city->textFormat(), Qt::PlainText);
    // Waiting for the failing connect to finish before cleanup() destroys the program.
    QTRY_VERIFY_WITH_TIMEOUT(!m_program->playback().connectThreadRunning(), 20000);
}

// QTEST_MAIN creates the QApplication and runs the private slots; the moc include is needed
// because Q_OBJECT is used in this .cpp file.
QTEST_MAIN(tst_Presets)
#include "tst_presets.moc"
