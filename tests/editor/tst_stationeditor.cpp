// The station editor on the real main window of the running program, over a
// small catalogue: its openers, the rights by origin, what it shows and
// saves, the delete, the picture buttons and the web-page button.

#include "platform/controls/mybutton.h"
#include "platform/controls/sevtext.h"
#include "engine/database.h"
#include "player/stationlist.h"
#include "services/stationeditor.h"
#include "catalogue/stationbrowser.h"
#include "tests/editor/editorfixture.h"
#include "tests/support/loopbackserver.h"
#include "tests/web/webfixtures.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace tonvista;
using namespace editorfixture;
using testsupport::LoopbackServer;
using testsupport::Response;

namespace {

// A picture fixture as a file of its own in the user's home.
QString pictureFile(const char *fixture)
{
    // The file is named after the fixture and placed directly in the home folder, so the same
    // fixture always maps to the same path.
    const QString path = QDir::home().filePath(QLatin1String(fixture));
    // A file left by an earlier row is reused without copying it again. When the file is missing
    // and the copy fails, the result is an empty string, and the callers then type or store that
    // empty path.
    return QFile::exists(path) || webfixtures::copyTo(fixture, path) ? path : QString();
}

// Alpha and Beta keep the fixture's default origin: the save of Alpha expects standard 1. Own and
// Unnamed get standard 0. Every test here treats the first two as catalogue stations and the last
// two as own ones.
constexpr int Alpha = 1;
constexpr int Beta = 2;
constexpr int Own = 8001;
constexpr int Unnamed = 8003;

// Five rows, but the main window lists only three: Alpha, Beta and Mein Sender. Row 8002 is a free
// slot and Unnamed has no name. Own fills every column, so the display and save tests have a value
// to check for each one. Alpha's "096", "?" and "Pop, Rock" give the normalising paths something
// to change.
QList<QVariantMap> catalogue()
{
    return {fixture::station(Alpha, u"Alpha"_s,
                             {{u"Genre"_s, u"Pop, Rock"_s},
                              {u"Bitrate"_s, u"096"_s},
                              {u"Land"_s, u"?"_s},
                              {u"SenderLink"_s, u"http://alpha.example/"_s},
                              {u"bewertung"_s, 2}}),
            fixture::station(Beta, u"Beta"_s, {{u"bewertung"_s, 1}}),
            fixture::station(Own, u"Mein Sender"_s,
                             {{u"standard"_s, 0},
                              {u"Genre"_s, u"Jazz,Blues"_s},
                              {u"Land"_s, u"AUT"_s},
                              {u"Sprache"_s, u"eng"_s},
                              {u"Ort"_s, u"Graz"_s},
                              {u"beschreibung"_s, u"gut"_s},
                              {u"Counter"_s, 7},
                              {u"zuletzt"_s, u"2024.03.05 07:04:09"_s},
                              {u"Favorit"_s, 1},
                              {u"bewertung"_s, 3},
                              {u"Absenkung"_s, 70.0},
                              {u"SenderLink"_s, u"http://mein.example/"_s},
                              {u"extra1"_s, u"e1"_s},
                              {u"extra2"_s, u"e2"_s},
                              {u"Extra3"_s, u"e3"_s},
                              {u"Extra4"_s, u"e4"_s},
                              {u"Extra5"_s, u"e5"_s}}),
            freeSlotRow(8002),
            fixture::station(Unnamed, QString(), {{u"standard"_s, 0}})};
}

// Starts from a fresh catalogue() and inserts each override into the row whose nr matches,
// replacing keys that are already there. Example: withOverrides(Own, {{"SenderBild", path}})
// changes only row 8001. A number that matches no row returns the catalogue unchanged.
QList<QVariantMap> withOverrides(int nr, const QVariantMap &overrides)
{
    QList<QVariantMap> rows = catalogue();
    // The loop takes each row by reference, so the inserts change the returned list rather than a
    // copy.
    for (QVariantMap &row : rows) {
        if (row.value(u"nr"_s).toInt() != nr)
            continue;
        for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
            row.insert(it.key(), it.value());
    }
    return rows;
}

// Only these fields of a row.
QVariantMap fields(const QVariantMap &row, const QStringList &names)
{
    // A name the row lacks is still inserted, as an invalid QVariant. A comparison against an
    // expected map therefore fails when a column is absent instead of skipping it.
    QVariantMap out;
    for (const QString &name : names)
        out.insert(name, row.value(name));
    return out;
}

} // namespace

// Each test runs on the real main window of a program started over a freshly written catalogue.
// Message boxes are captured in m_boxes, which also answers them. An editor opened through open()
// is owned by m_editor. One opened by the program itself is found with shownEditor(). init and
// cleanup rebuild all three for every data row, so no state carries over between rows.
class tst_StationEditor final : public QObject
{
    Q_OBJECT

private:
    // Records each message box shown (title and text through lines(), plus the icon) and supplies
    // the answer set in answer.
    std::unique_ptr<Boxes> m_boxes;
    std::unique_ptr<MainProgram> m_program;
    // Created with the main window as its parent, so cleanup must destroy it before the program.
    std::unique_ptr<frmBearbeiten> m_editor;

    frmNetRadio &window() const { return m_program->window(); }
    void clickRow(int row, Qt::MouseButton button) const { clickListRow(window(), row, button); }
    // Exact text match on the station menu's actions. Returns nullptr when no entry matches, which
    // callers check with QVERIFY before triggering.
    QAction *menuEntry(const QString &text) const
    {
        for (QAction *a : m_program->browser()->stationMenu()->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    // Finds an editor the program opened itself, for example from the menu, which m_editor does
    // not hold. It takes the first visible top-level frmBearbeiten, or nullptr.
    frmBearbeiten *shownEditor() const
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *e = qobject_cast<frmBearbeiten *>(w); e && e->isVisible())
                return e;
        return nullptr;
    }

    // Returns false instead of failing on its own, and [[nodiscard]] makes callers wrap it in
    // QVERIFY so a failed setup stops the test. Boxes shown while the program starts are cleared,
    // so each test counts only its own messages.
    [[nodiscard]] bool start(const QList<QVariantMap> &rows = catalogue())
    {
        // makeWorkingCatalogue reports problems through QTest failures, so the failed state is
        // checked before the program is started on a broken catalogue.
        makeWorkingCatalogue(rows);
        if (QTest::currentTestFailed())
            return false;
        m_program = startProgram();
        if (!m_program)
            return false;
        m_boxes->shown.clear();
        return true;
    }

    // The editor on station nr, shown and active as its openers show it.
    frmBearbeiten *open(int nr)
    {
        // The editor works on CurrentStation, so the record must be read first. The qint16 cast
        // holds every number used here; the largest is 8003.
        ReadStationRecord(qint16(nr));
        return openCurrent();
    }
    frmBearbeiten *openCurrent()
    {
        // make_unique replaces any earlier editor, destroying it before the new one exists.
        m_editor = std::make_unique<frmBearbeiten>(&window());
        m_editor->showModeless();
        // Waiting for activation matters because the editor's activation step places the focus in
        // the comment and loads the picture. Tests that check either would otherwise look too
        // early.
        if (!waitUntilActive(m_editor.get()))
            return nullptr;
        return m_editor.get();
    }

    // The name is the control's name as the editor registers it; indexed names such as
    // "cboGenre(0)" are passed as they stand.
    sevText *field(const QString &name) const { return m_editor->ctl<sevText>(name); }
    QString text(const QString &name) const { return fieldText(*m_editor, name); }
    void click(const QString &name) const { clickButton(*m_editor, name); }
    QSize imageSize() const { return pictureSize(*m_editor); }

private Q_SLOTS:
    void init()
    {
        // A fresh recorder for each data row, with no boxes and the default answer.
        m_boxes = std::make_unique<Boxes>();
    }
    void cleanup()
    {
        // The editor goes first: its parent is the main window, so destroying the program first
        // would delete the editor under the unique_ptr.
        m_editor.reset();
        m_program.reset();
        m_boxes.reset();
    }

    void openedFromTheMainWindow_data();
    void openedFromTheMainWindow();
    void noEditorWithAnEmptyList();
    void contextMenuOpensItModeless();
    void mainWindowsCloseTakesTheMenuEditor();
    void rightsByOrigin_data();
    void rightsByOrigin();
    void showsTheStation();
    void saveNormalises_data();
    void saveNormalises();
    void saveRefreshesTheStationsOwnRow();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void heldDatabaseChangesNothing_data();
    void heldDatabaseChangesNothing();
    void pictureCheck_data();
    void pictureCheck();
    void pictureChooser_data();
    void pictureChooser();
    void pictureChooserFolder_data();
    void pictureChooserFolder();
    void pictureOnActivation_data();
    void pictureOnActivation();
    void webPage_data();
    void webPage();
};

void tst_StationEditor::openedFromTheMainWindow_data()
{
    // Both the edit button and the station picture in the main window must open the same modal
    // editor.
    QTest::addColumn<QString>("opener");
    QTest::newRow("edit button") << u"MyButton5"_s;
    QTest::newRow("station picture") << u"Image1"_s;
}

// openAndCancel clicks the opener, lets the callback read the open editor, then cancels it. It
// returns how the dialog looked while open: its modality, title, whether it and the main window
// were enabled, and whether it was centred on the main window.
void tst_StationEditor::openedFromTheMainWindow()
{
    QFETCH(QString, opener);
    QVERIFY(start());
    // Makes Own the current station, so the editor's number label must read 8001.
    ReadStationRecord(Own);
    QString nr;
    // The lambda runs while the modal editor is up; nr is captured by reference and read after it
    // closes.
    const OpenedLook look = openAndCancel<frmBearbeiten>(window().ctl<QWidget>(opener), window(),
                                                         [&](frmBearbeiten &editor) {
        nr = editor.ctl<sevText>(u"Label1"_s)->text();
    });
    QVERIFY(look.modal);
    QCOMPARE(look.title, u"Eigenschaften des Radiosender bearbeiten"_s);
    QVERIFY(!look.mainEnabled);
    QVERIFY(look.enabled);
    QVERIFY2(look.centred(), qPrintable(look.gapText()));
    QCOMPARE(nr, u"8001"_s);
    // Cancel wrote nothing and gave the main window back.
    QVERIFY(window().isEnabled());
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(m_boxes->shown.isEmpty());
}

void tst_StationEditor::noEditorWithAnEmptyList()
{
    // A named row without a stream address: the list is empty.
    QVERIFY(start({fixture::station(4, u"Stumm"_s, {{u"SenderUrl"_s, u""_s}})}));
    QCOMPARE(stationList()->model()->rowCount(), 0);
    // If any FormDialog came up modally, this would close it and record that it ran. ran() staying
    // false shows neither click opened one.
    AtModal<FormDialog> user([](FormDialog &dialog) { dialog.unload(); });
    QTest::mouseClick(window().ctl<QWidget>(u"MyButton5"_s), Qt::LeftButton);
    QTest::mouseClick(window().ctl<QWidget>(u"Image1"_s), Qt::LeftButton);
    // The menu path opens the editor modelessly, so shownEditor() rather than user.ran() is what
    // shows that it did not open.
    QAction *edit = menuEntry(u"Markierten Radiosender bearbeiten"_s);
    QVERIFY(edit);
    edit->trigger();
    QVERIFY(!user.ran());
    QVERIFY(!shownEditor());
    QVERIFY(window().isEnabled());
}

// The station menu's first entry opens it without blocking, on the station
// right-clicked; the main window takes no input until it closes, whatever
// closes it.
void tst_StationEditor::contextMenuOpensItModeless()
{
    QVERIFY(start());
    // Beta is made current first, so the right-click on row 0 must switch the current station to
    // Alpha for the editor to show Alpha.
    ReadStationRecord(Beta);
    clickRow(0, Qt::RightButton); // Alpha
    QCOMPARE(int(CurrentStation.nr), Alpha);
    QMenu *menu = m_program->browser()->stationMenu();
    QTRY_VERIFY(menu->isVisible());
    QAction *edit = menuEntry(u"Markierten Radiosender bearbeiten"_s);
    QVERIFY(edit);
    // The popup is hidden before the entry is triggered, just as choosing an entry closes it, so
    // no open menu is left behind.
    menu->hide();
    edit->trigger();
    // A QPointer is used because the editor belongs to the program; it clears when the program
    // deletes the editor.
    QPointer<frmBearbeiten> editor = shownEditor();
    QVERIFY(editor);
    // No modal widget is active, yet the main window is disabled: the editor is shown modelessly
    // and blocks the main window itself.
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!window().isEnabled());
    QVERIFY(editor->isEnabled());
    QCOMPARE(fieldText(*editor, u"txtSendername"_s), u"Alpha"_s);
    // The editor must be active before it is closed, as a close-box click would be.
    QVERIFY(waitUntilActive(editor));
    QVERIFY(editor->close()); // its close box
    QVERIFY(window().isEnabled());
    // Deletion after closing does not happen within close(), so the test polls until the pointer
    // clears.
    QTRY_VERIFY(!editor); // it goes once closed
}

// Not the main window's own, it would keep the program going once the main
// window has closed (the update notice closes it, whatever else is open).
void tst_StationEditor::mainWindowsCloseTakesTheMenuEditor()
{
    QVERIFY(start());
    // No ReadStationRecord here: the menu entry edits whatever station the program made current at
    // start.
    QAction *edit = menuEntry(u"Markierten Radiosender bearbeiten"_s);
    QVERIFY(edit);
    edit->trigger();
    QPointer<frmBearbeiten> editor = shownEditor();
    QVERIFY(editor);
    QVERIFY(window().close());
    // Closing the main window must hide the editor or delete it outright. Either is accepted, and
    // deletion is then awaited.
    QVERIFY(!editor || !editor->isVisible());
    QTRY_VERIFY(!editor);
}

void tst_StationEditor::rightsByOrigin_data()
{
    QTest::addColumn<int>("nr");
    QTest::addColumn<bool>("catalogueStation");
    QTest::newRow("catalogue station") << Alpha << true;
    QTest::newRow("own station") << Own << false;
}

void tst_StationEditor::rightsByOrigin()
{
    QFETCH(int, nr);
    QFETCH(bool, catalogueStation);
    QVERIFY(start());
    QVERIFY(open(nr));
    // For a catalogue station these are all read-only, and for an own station all editable. The
    // combo boxes among them are also disabled, so the drop-down cannot change them either.
    const QStringList locked = {u"txtSendername"_s, u"txtSenderLink"_s, u"txtOrt"_s,     u"txtBitrate"_s,
                                u"txtSenderurl"_s,  u"txtSenderBild"_s, u"cboLand"_s,    u"cboSprache"_s,
                                u"cboGenre(0)"_s,   u"cboGenre(1)"_s,   u"cboGenre(2)"_s, u"cboGenre(3)"_s};
    for (const QString &name : locked)
        QVERIFY2(field(name)->isReadOnly() == catalogueStation, qPrintable(name));
    for (const QString &name : {u"cboLand"_s, u"cboSprache"_s, u"cboGenre(0)"_s, u"cboGenre(3)"_s})
        QVERIFY2(field(name)->isEnabled() == !catalogueStation, qPrintable(name));
    // The address and picture fields and their buttons show only for an own station.
    for (const QString &name : {u"txtSenderurl"_s, u"txtSenderBild"_s, u"btnBild"_s, u"btnPictureGo"_s})
        QVERIFY2(m_editor->ctl<QWidget>(name)->isVisible() == !catalogueStation, qPrintable(name));
    // Only an own station can be deleted.
    QCOMPARE(m_editor->ctl<QWidget>(u"btnLoeschen"_s)->isEnabled(), !catalogueStation);
    // One of the two origin images shows, depending on the station's origin.
    QCOMPARE(m_editor->ctl<QWidget>(u"imgUser"_s)->isVisible(), catalogueStation);
    QCOMPARE(m_editor->ctl<QWidget>(u"imgAdmin"_s)->isVisible(), !catalogueStation);
    // Whatever the station: rating, favourite and comment can be changed...
    for (const QString &name : {u"txtBewertung"_s, u"cboFavorit"_s, u"txtBeschreibung"_s})
        QVERIFY2(!field(name)->isReadOnly() && field(name)->isEnabled(), qPrintable(name));
    // btnLink, Command1 and MyButton1 stay usable on both kinds of station; Command1 is the button
    // the other tests save with.
    for (const QString &name : {u"btnLink"_s, u"Command1"_s, u"MyButton1"_s})
        QVERIFY2(m_editor->ctl<QWidget>(name)->isEnabled(), qPrintable(name));
    // ...and the numbers never.
    for (const QString &name : {u"Label1"_s, u"txtCounter"_s, u"txtZuletzt"_s, u"txtAbsenkung"_s})
        QVERIFY2(field(name)->isReadOnly(), qPrintable(name));
    // A locked field takes no typing.
    QTest::keyClicks(field(u"txtSendername"_s)->lineEdit(), u"X"_s);
    QCOMPARE(text(u"txtSendername"_s).endsWith(u'X'), !catalogueStation);
}

void tst_StationEditor::showsTheStation()
{
    QVERIFY(start());
    // Own fills every column, so each field can be checked against a value the catalogue sets.
    // Bitrate and SenderUrl come from the fixture's own row defaults.
    QVERIFY(open(Own));
    // Examples of the conversions checked here: "2024.03.05 07:04:09" is shown as "05.03.2024
    // 07:04:09". Absenkung 70.0 shows as "70". Genre "Jazz,Blues" splits into the first two genre
    // boxes, leaving the other two empty. Favorit 1 shows as "ja".
    const QList<std::pair<QString, QString>> shown = {
        {u"Label1"_s, u"8001"_s},          {u"txtSendername"_s, u"Mein Sender"_s},
        {u"txtSenderurl"_s, u"http://127.0.0.1/stream8001"_s},
        {u"txtCounter"_s, u"7"_s},          {u"txtZuletzt"_s, u"05.03.2024 07:04:09"_s},
        {u"txtBitrate"_s, u"128"_s},        {u"txtAbsenkung"_s, u"70"_s},
        {u"cboGenre(0)"_s, u"Jazz"_s},      {u"cboGenre(1)"_s, u"Blues"_s},
        {u"cboGenre(2)"_s, u""_s},          {u"cboGenre(3)"_s, u""_s},
        {u"cboLand"_s, u"AUT"_s},           {u"cboSprache"_s, u"eng"_s},
        {u"txtOrt"_s, u"Graz"_s},           {u"txtSenderLink"_s, u"http://mein.example/"_s},
        {u"txtSenderBild"_s, u""_s},        {u"txtBewertung"_s, u"3"_s},
        {u"cboFavorit"_s, u"ja"_s},         {u"txtBeschreibung"_s, u"gut"_s},
    };
    for (const auto &[name, value] : shown)
        QVERIFY2(text(name) == value, qPrintable(name + u": "_s + text(name)));
    // The lists, filled at each opening.
    QCOMPARE(field(u"txtBewertung"_s)->count(), 6);
    QCOMPARE(field(u"txtBewertung"_s)->currentIndex(), 3);
    QCOMPARE(field(u"cboFavorit"_s)->itemText(1), u"nein"_s);
    // The genre list has 148 entries, from "Alle" at index 0 to an empty entry at index 147.
    QCOMPARE(field(u"cboGenre(2)"_s)->count(), 148);
    QCOMPARE(field(u"cboGenre(2)"_s)->itemText(0), u"Alle"_s);
    QCOMPARE(field(u"cboGenre(2)"_s)->itemText(147), QString());
    // Index 0 of the country and language lists holds the placeholder that stands for no code.
    QCOMPARE(field(u"cboLand"_s)->itemText(0), u"Land"_s);
    QCOMPARE(field(u"cboSprache"_s)->itemText(0), u"Sprache"_s);
    // The focus starts in the comment.
    QVERIFY(field(u"txtBeschreibung"_s)->isAncestorOf(QApplication::focusWidget()));

    // A catalogue station never played, without a country.
    m_editor.reset();
    QVERIFY(open(Alpha));
    // Alpha sets no zuletzt, and its empty date is shown as ".. ".
    QCOMPARE(text(u"txtZuletzt"_s), u".. "_s);
    // Alpha's Land "?" shows the placeholder, not "?".
    QCOMPARE(text(u"cboLand"_s), u"Land"_s);
    // The stored "096" loses its leading zero on display; "Pop, Rock" splits with the blank
    // trimmed, so the second genre box reads "Rock".
    QCOMPARE(text(u"txtBitrate"_s), u"96"_s);
    QCOMPARE(text(u"cboGenre(1)"_s), u"Rock"_s);
    QCOMPARE(text(u"cboFavorit"_s), u"nein"_s);
}

void tst_StationEditor::saveNormalises_data()
{
    QTest::addColumn<int>("nr");
    // Overrides for the station's row, applied with withOverrides before the program starts.
    QTest::addColumn<QVariantMap>("stored");   // the row before
    // Set with setText, which also works on fields that are read-only to the keyboard.
    QTest::addColumn<QVariantMap>("typed");    // field -> text in the editor
    QTest::addColumn<QVariantMap>("expected"); // column -> value after the save
    // The bit rate held by CurrentStation after the save can differ from the stored one, as with
    // "96" stored as "096".
    QTest::addColumn<QString>("heldBitrate");  // CurrentStation's Bitrate after

    // Blanks are trimmed and the four genre slots are always joined by three commas, so two genres
    // store as "Rock,Pop,,".
    QTest::newRow("two genres, blanks round them")
        << Own << QVariantMap{{u"Genre"_s, u" Rock , Pop"_s}} << QVariantMap{}
        << QVariantMap{{u"Genre"_s, u"Rock,Pop,,"_s}} << u"128"_s;
    // Only four genre slots exist, so the fifth genre is dropped.
    QTest::newRow("five genres lose the fifth")
        << Own << QVariantMap{{u"Genre"_s, u"A,B,C,D,E"_s}} << QVariantMap{}
        << QVariantMap{{u"Genre"_s, u"A,B,C,D"_s}} << u"128"_s;
    // Four 12-letter genres plus three commas make 51 characters. The save cuts them to 50, so the
    // last genre loses one letter.
    QTest::newRow("51 characters cut to 50")
        << Own << QVariantMap{}
        << QVariantMap{{u"cboGenre(0)"_s, u"Aaaaaaaaaaaa"_s}, {u"cboGenre(1)"_s, u"Bbbbbbbbbbbb"_s},
                       {u"cboGenre(2)"_s, u"Cccccccccccc"_s}, {u"cboGenre(3)"_s, u"Dddddddddddd"_s}}
        << QVariantMap{{u"Genre"_s, u"Aaaaaaaaaaaa,Bbbbbbbbbbbb,Cccccccccccc,Ddddddddddd"_s}} << u"128"_s;
    // A two-digit rate is stored with a leading zero, a one-digit or empty one as typed.
    // CurrentStation keeps the typed form in every case.
    QTest::newRow("two-digit bit rate")
        << Own << QVariantMap{} << QVariantMap{{u"txtBitrate"_s, u"96"_s}}
        << QVariantMap{{u"Bitrate"_s, u"096"_s}} << u"96"_s;
    QTest::newRow("one-digit bit rate")
        << Own << QVariantMap{} << QVariantMap{{u"txtBitrate"_s, u"5"_s}}
        << QVariantMap{{u"Bitrate"_s, u"5"_s}} << u"5"_s;
    QTest::newRow("empty bit rate")
        << Own << QVariantMap{} << QVariantMap{{u"txtBitrate"_s, u""_s}}
        << QVariantMap{{u"Bitrate"_s, u""_s}} << u""_s;
    // An empty code and the picked placeholder both store as "?".
    QTest::newRow("empty codes show and store as none")
        << Own << QVariantMap{{u"Land"_s, u""_s}, {u"Sprache"_s, u""_s}} << QVariantMap{}
        << QVariantMap{{u"Land"_s, u"?"_s}, {u"Sprache"_s, u"?"_s}} << u"128"_s;
    QTest::newRow("the placeholders picked")
        << Own << QVariantMap{} << QVariantMap{{u"cboLand"_s, u"Land"_s}, {u"cboSprache"_s, u"Sprache"_s}}
        << QVariantMap{{u"Land"_s, u"?"_s}, {u"Sprache"_s, u"?"_s}} << u"128"_s;
    QTest::newRow("three-letter codes kept")
        << Own << QVariantMap{} << QVariantMap{{u"cboLand"_s, u"SUI"_s}, {u"cboSprache"_s, u"fre"_s}}
        << QVariantMap{{u"Land"_s, u"SUI"_s}, {u"Sprache"_s, u"fre"_s}} << u"128"_s;
    // Only the exact text "ja" stores Favorit 1; "Ja" stores 0.
    QTest::newRow("favourite only for ja")
        << Own << QVariantMap{{u"Favorit"_s, 0}} << QVariantMap{{u"cboFavorit"_s, u"ja"_s}}
        << QVariantMap{{u"Favorit"_s, 1}} << u"128"_s;
    QTest::newRow("Ja is no favourite")
        << Own << QVariantMap{} << QVariantMap{{u"cboFavorit"_s, u"Ja"_s}}
        << QVariantMap{{u"Favorit"_s, 0}} << u"128"_s;
    // Columns the editor does not show (Absenkung, Counter, zuletzt, standard, the extras) must
    // come back unchanged. zuletzt keeps its stored form, not the displayed one.
    QTest::newRow("every edited field of an own station")
        << Own << QVariantMap{}
        << QVariantMap{{u"txtSendername"_s, u"Neu"_s},      {u"txtSenderurl"_s, u"http://127.0.0.1/neu"_s},
                       {u"txtSenderLink"_s, u"?"_s},        {u"txtSenderBild"_s, u"/tmp/bild.png"_s},
                       {u"txtOrt"_s, u"Linz"_s},            {u"txtBeschreibung"_s, u"zwei\nZeilen"_s},
                       {u"txtBewertung"_s, u"5"_s}}
        << QVariantMap{{u"SenderName"_s, u"Neu"_s},       {u"SenderUrl"_s, u"http://127.0.0.1/neu"_s},
                       {u"SenderLink"_s, u"?"_s},         {u"SenderBild"_s, u"/tmp/bild.png"_s},
                       {u"Ort"_s, u"Linz"_s},             {u"beschreibung"_s, u"zwei\nZeilen"_s},
                       {u"bewertung"_s, 5},               {u"Absenkung"_s, 70.0},
                       {u"Counter"_s, 7},                 {u"zuletzt"_s, u"2024.03.05 07:04:09"_s},
                       {u"standard"_s, 0},                {u"extra1"_s, u"e1"_s},
                       {u"Extra5"_s, u"e5"_s}}
        << u"128"_s;
    // Read-only texts are written back as shown, normalised.
    QTest::newRow("catalogue station")
        << Alpha << QVariantMap{} << QVariantMap{{u"txtBewertung"_s, u"4"_s}, {u"txtBeschreibung"_s, u"schön"_s}}
        << QVariantMap{{u"Genre"_s, u"Pop,Rock,,"_s},  {u"Bitrate"_s, u"096"_s}, {u"Land"_s, u"?"_s},
                       {u"Sprache"_s, u"ger"_s},      {u"bewertung"_s, 4},      {u"beschreibung"_s, u"schön"_s},
                       {u"SenderName"_s, u"Alpha"_s}, {u"standard"_s, 1}}
        << u"96"_s;
    // The field's limit holds typing back, not what the catalogue holds.
    const QString longAddress = u"http://127.0.0.1/"_s + QString(125, u'x');
    QTest::newRow("catalogue address longer than its field")
        << Alpha << QVariantMap{{u"SenderUrl"_s, longAddress}, {u"beschreibung"_s, QString(230, u'k')}}
        << QVariantMap{{u"txtBewertung"_s, u"4"_s}}
        << QVariantMap{{u"SenderUrl"_s, longAddress}, {u"beschreibung"_s, QString(230, u'k')}, {u"bewertung"_s, 4}}
        << u"96"_s;
    // Rating 9 has no entry in the six-entry list, yet the save must keep it.
    QTest::newRow("a rating outside the list is kept")
        << Own << QVariantMap{{u"bewertung"_s, 9}} << QVariantMap{}
        << QVariantMap{{u"bewertung"_s, 9}} << u"128"_s;
}

void tst_StationEditor::saveNormalises()
{
    QFETCH(int, nr);
    QFETCH(QVariantMap, stored);
    QFETCH(QVariantMap, typed);
    QFETCH(QVariantMap, expected);
    QFETCH(QString, heldBitrate);
    QVERIFY(start(withOverrides(nr, stored)));
    QVERIFY(open(nr));
    // The QVERIFY2 names a field the editor lacks before setText would go through a null pointer.
    for (auto it = typed.cbegin(); it != typed.cend(); ++it) {
        QVERIFY2(field(it.key()), qPrintable(it.key()));
        field(it.key())->setText(it.value().toString());
    }
    QPointer<frmBearbeiten> editor = m_editor.get();
    // A save must show no box, hide the editor and give input back to the main window.
    click(u"Command1"_s);
    QVERIFY(m_boxes->shown.isEmpty());
    QVERIFY(!editor->isVisible());
    QVERIFY(window().isEnabled());

    // Every expected column is read back from the stored row. Columns not listed in expected are
    // not checked.
    const QVariantMap row = storedRow(nr);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(row.value(it.key()) == it.value(),
                 qPrintable(it.key() + u": "_s + row.value(it.key()).toString()));
    // The save also refreshes CurrentStation from what it wrote, except Bitrate, which keeps the
    // shown form given by heldBitrate.
    QCOMPARE(int(CurrentStation.nr), nr);
    QCOMPARE(CurrentStation.Bitrate, heldBitrate);
    QCOMPARE(CurrentStation.Genre, row.value(u"Genre"_s).toString());
    QCOMPARE(CurrentStation.SenderName, row.value(u"SenderName"_s).toString());
    QCOMPARE(CurrentStation.Land, row.value(u"Land"_s).toString());
    QCOMPARE(CurrentStation.Favorit, row.value(u"Favorit"_s).toInt() == 1);
}

// After a random pick the highlighted row is another station: the saved
// station's own row shows the new name, address and rating at once.
void tst_StationEditor::saveRefreshesTheStationsOwnRow()
{
    QVERIFY(start());
    StationList *list = stationList();
    // The free slot and the nameless row are not listed, so rows 0 to 2 are Alpha, Beta and Mein
    // Sender.
    QCOMPARE(listedNames(), (QStringList{u"Alpha"_s, u"Beta"_s, u"Mein Sender"_s}));
    clickRow(0, Qt::LeftButton);
    QCOMPARE(int(CurrentStation.nr), Alpha);
    // The random pick, until it highlights another station.
    QAction *pick = menuEntry(u"Radiosender zufällig aussuchen ..."_s);
    QVERIFY(pick);
    // Each pick is random and may land on row 0 again. Up to 200 tries let it reach another row,
    // and the QVERIFY below catches the case where it never does.
    for (int tries = 0; tries < 200 && list->selectedRow() == 0; ++tries)
        pick->trigger();
    const int highlighted = list->selectedRow();
    QVERIFY(highlighted > 0);
    // The pick moves only the highlight: the current station, and so the editor's station, stays
    // Alpha.
    QCOMPARE(int(CurrentStation.nr), Alpha);
    const StationListRow other = list->model()->row(highlighted);

    // openCurrent edits Alpha, the current station, even though another row is highlighted.
    QVERIFY(openCurrent());
    field(u"txtBewertung"_s)->setText(u"5"_s);
    click(u"Command1"_s);
    // Row 0 must show Alpha's saved values at once. The highlighted row must keep its own name and
    // picture value, and it stays highlighted.
    const StationListRow alpha = list->model()->row(0);
    QCOMPARE(alpha.senderName, u"Alpha"_s);
    QCOMPARE(alpha.picture, 6);
    QCOMPARE(alpha.senderUrl, u"http://127.0.0.1/stream1"_s);
    const StationListRow stillOther = list->model()->row(highlighted);
    QCOMPARE(stillOther.senderName, other.senderName);
    QCOMPARE(stillOther.picture, other.picture);
    QCOMPARE(list->selectedRow(), highlighted);

    QVERIFY(open(Own));
    field(u"txtSendername"_s)->setText(u"Anders"_s);
    field(u"txtSenderurl"_s)->setText(u"http://127.0.0.1/anders"_s);
    click(u"Command1"_s);
    const StationListRow own = list->model()->row(2);
    QCOMPARE(own.senderName, u"Anders"_s);
    QCOMPARE(own.senderUrl, u"http://127.0.0.1/anders"_s);
    QCOMPARE(own.picture, 4);
    // The renamed row keeps its place rather than being resorted.
    QCOMPARE(listedNames(), (QStringList{u"Alpha"_s, u"Beta"_s, u"Anders"_s})); // in place until a reload

    // A station the list does not hold (no name): the list stays as it is.
    QVERIFY(open(Unnamed));
    field(u"txtSendername"_s)->setText(u"Benannt"_s);
    click(u"Command1"_s);
    QCOMPARE(storedRow(Unnamed).value(u"SenderName"_s), QVariant(u"Benannt"_s));
    QCOMPARE(listedNames(), (QStringList{u"Alpha"_s, u"Beta"_s, u"Anders"_s}));
    QCOMPARE(list->selectedRow(), highlighted);
}

void tst_StationEditor::deleteAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void tst_StationEditor::deleteAsksFirst()
{
    QFETCH(bool, yes);
    QVERIFY(start());
    const QVariantMap before = storedRow(Own);
    QVERIFY(open(Own));
    QPointer<frmBearbeiten> editor = m_editor.get();
    // The recorder gives this answer to the question the delete asks.
    m_boxes->answer = yes ? shell::MessageResult::Yes : shell::MessageResult::No;
    click(u"btnLoeschen"_s);
    // The question is the only box shown; any error box would appear here as a second line.
    QCOMPARE(m_boxes->lines(),
             QStringList{u"Löschen!|Diesen eigenen Radiosender wirklich entgültig löschen?"_s});
    QCOMPARE(m_boxes->shown.first().icon, shell::MessageIcon::Question);
    // With No, the stored row is unchanged and the editor stays open.
    if (!yes) {
        QCOMPARE(storedRow(Own), before);
        QVERIFY(editor->isVisible());
        return;
    }
    QVERIFY(!editor->isVisible());
    QVERIFY(window().isEnabled());
    // A yes-delete blanks the row rather than removing it: every field is emptied or zeroed,
    // Absenkung returns to 50.0, and nr and the five extra columns keep their values.
    const QVariantMap blank{{u"nr"_s, Own},           {u"SenderName"_s, u""_s},  {u"SenderUrl"_s, u""_s},
                            {u"Genre"_s, u""_s},      {u"Bitrate"_s, u""_s},     {u"Land"_s, u""_s},
                            {u"Ort"_s, u""_s},        {u"Sprache"_s, u""_s},     {u"beschreibung"_s, u""_s},
                            {u"standard"_s, 0},       {u"Counter"_s, 0},         {u"bewertung"_s, 0},
                            {u"zuletzt"_s, u""_s},    {u"Favorit"_s, 0},         {u"Absenkung"_s, 50.0},
                            {u"SenderLink"_s, u""_s}, {u"SenderBild"_s, u""_s},  {u"extra1"_s, u"e1"_s},
                            {u"extra2"_s, u"e2"_s},   {u"Extra3"_s, u"e3"_s},    {u"Extra4"_s, u"e4"_s},
                            {u"Extra5"_s, u"e5"_s}};
    QCOMPARE(fields(storedRow(Own), blank.keys()), blank);
    // The blanked row has no name, so the list drops it.
    QCOMPARE(listedNames(), (QStringList{u"Alpha"_s, u"Beta"_s}));
    // The current station still holds what was deleted.
    QCOMPARE(int(CurrentStation.nr), Own);
    QCOMPARE(CurrentStation.SenderName, u"Mein Sender"_s);
    QCOMPARE(CurrentStation.Counter, 7);
}

// While another action holds the database pair (the catalogue update lets
// window messages through), a save or a delete says so and writes nothing.
void tst_StationEditor::heldDatabaseChangesNothing_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    QTest::newRow("save") << u"Command1"_s
                          << u"Fehler!|Die Eigenschaften des Radiosenders konnten nicht gespeichert werden!"_s;
    QTest::newRow("delete") << u"btnLoeschen"_s << u"Fehler!|Der Radiosender konnte nicht gelöscht werden!"_s;
}

void tst_StationEditor::heldDatabaseChangesNothing()
{
    QFETCH(QString, button);
    QFETCH(QString, message);
    QVERIFY(start());
    const QVariantMap before = storedRow(Own);
    QVERIFY(open(Own));
    field(u"txtSendername"_s)->setText(u"Geändert"_s);
    {
        DatabaseAction other(DatabaseWay::Write);
        QVERIFY(other.open());
        click(button);
    }
    QStringList expected{message};
    // The delete asks its question before it tries the write, so its error comes second.
    if (button == u"btnLoeschen")
        expected.prepend(u"Löschen!|Diesen eigenen Radiosender wirklich entgültig löschen?"_s);
    QCOMPARE(m_boxes->lines(), expected);
    QCOMPARE(m_boxes->shown.last().icon, shell::MessageIcon::Error);
    QCOMPARE(storedRow(Own), before);
    QCOMPARE(CurrentStation.SenderName, u"Mein Sender"_s);
    QCOMPARE(listedNames(), (QStringList{u"Alpha"_s, u"Beta"_s, u"Mein Sender"_s}));
    // The editor stays open with what was typed, for another try.
    QVERIFY(m_editor->isVisible());
    QCOMPARE(text(u"txtSendername"_s), u"Geändert"_s);
    // The main window stays disabled as long as the editor is open.
    QVERIFY(!window().isEnabled());
    m_boxes->shown.clear();
    // With the hold released, the same editor saves what was typed with no box at all.
    click(u"Command1"_s);
    QVERIFY(m_boxes->shown.isEmpty());
    QCOMPARE(storedRow(Own).value(u"SenderName"_s), QVariant(u"Geändert"_s));
}

void tst_StationEditor::pictureCheck_data()
{
    QTest::addColumn<QString>("path"); // a fixture's name: that picture as a file
    QTest::addColumn<QString>("message");
    QTest::addColumn<QSize>("shown");
    // "a.gif" has 5 characters and fails the path check itself. "ab.gif" has 6, passes that check,
    // and fails because the file is missing. The dividing length lies between these two examples.
    QTest::newRow("5 characters") << u"a.gif"_s
                                  << u"Geben Sie bitte einen gültigen Pfad bzw. URL zur Bilddatei ein."_s << QSize();
    QTest::newRow("6 characters, no such file") << u"ab.gif"_s << u"Datei nicht vorhanden/verfügbar"_s << QSize();
    // The fixture name is turned into a real file path in the test. QSize(6, 4) is the size of
    // that picture; an invalid QSize means no picture is shown.
    QTest::newRow("a picture file") << u"tiny.gif"_s << QString() << QSize(6, 4);
}

void tst_StationEditor::pictureCheck()
{
    QFETCH(QString, path);
    QFETCH(QString, message);
    QFETCH(QSize, shown);
    // Only the valid case needs a real file; the two failing paths are typed as they stand.
    if (path == u"tiny.gif")
        path = pictureFile("tiny.gif");
    QVERIFY(start());
    QVERIFY(open(Own));
    field(u"txtSenderBild"_s)->setText(path);
    click(u"btnPictureGo"_s);
    if (message.isEmpty()) {
        QVERIFY(m_boxes->shown.isEmpty());
    } else {
        QCOMPARE(m_boxes->lines(), QStringList{u"Fehler beim Einlesen der Bilddatei!|"_s + message});
        QCOMPARE(m_boxes->shown.first().icon, shell::MessageIcon::Warning);
        // After a warning, the focus returns to the picture field with its whole text selected,
        // ready to be retyped.
        QLineEdit *edit = field(u"txtSenderBild"_s)->lineEdit();
        QCOMPARE(QApplication::focusWidget(), edit);
        QCOMPARE(edit->selectedText(), path);
    }
    QCOMPARE(imageSize(), shown);
    // The check never rewrites the field, whether it succeeds or not.
    QCOMPARE(text(u"txtSenderBild"_s), path);
}

void tst_StationEditor::pictureChooser_data()
{
    QTest::addColumn<bool>("choose");
    QTest::newRow("chosen") << true;
    QTest::newRow("cancelled") << false;
}

// The desktop's pictures folder, the one filter in either case, the path
// into the field and its preview; a cancelled dialog changes nothing.
void tst_StationEditor::pictureChooser()
{
    QFETCH(bool, choose);
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The folder is emptied and refilled, so exactly these three files are in it.
    QDir(pictures).removeRecursively();
    QVERIFY(QDir().mkpath(pictures));
    QVERIFY(webfixtures::copyTo("tiny.jpg", pictures + u"/logo.jpg"_s));
    // The filter lists only BMP, JPG and GIF, so only logo.jpg and RADIO.GIF may show. other.png
    // must not, which shows the filter also holds for a file name in capitals.
    QVERIFY(webfixtures::copyTo("tiny.gif", pictures + u"/RADIO.GIF"_s));
    QVERIFY(webfixtures::copyTo("tiny.png", pictures + u"/other.png"_s));
    QVERIFY(start());
    QVERIFY(open(Own));
    field(u"txtSenderBild"_s)->setText(u"wie vorher"_s);
    const QSize before = imageSize();

    QStringList listed;
    QString title;
    QString folder;
    QStringList filters;
    bool activated = false;
    // The user at the file dialog, once it is up.
    AtModal<QFileDialog> user([&](QFileDialog &chooser) {
        QFileDialog *dialog = &chooser;
        // As a window manager does, the dialog takes the activation.
        dialog->activateWindow();
        activated = waitUntilActive(dialog);
        title = dialog->windowTitle();
        folder = dialog->directory().absolutePath();
        filters = dialog->nameFilters();
        // The folder is read in the background: wait until its files show.
        auto *view = dialog->findChild<QListView *>(u"listView"_s);
        const auto rows = [view] { return view ? view->model()->rowCount(view->rootIndex()) : 0; };
        (void)QTest::qWaitFor([&] { return rows() >= 2; }, 5000);
        for (int r = 0; r < rows(); ++r)
            listed << view->model()->index(r, 0, view->rootIndex()).data().toString();
        if (choose) {
            // Typed into the name field and taken with Enter.
            auto *name = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
            QTest::keyClicks(name, u"logo.jpg"_s);
            QTest::keyClick(name, Qt::Key_Return);
        } else {
            dialog->reject();
        }
    });
    // The click returns after the modal chooser has closed.
    click(u"btnBild"_s);
    // Back from its own dialog, the editor does not run its activate step
    // again: the focus stays where it was, the picture too.
    // As a window manager does, the editor gets the activation back.
    m_editor->activateWindow();
    QVERIFY(waitUntilActive(m_editor.get()));
    QVERIFY(!field(u"txtBeschreibung"_s)->isAncestorOf(QApplication::focusWidget()));
    QVERIFY(activated);
    QCOMPARE(title, u"Bild-Datei hinzufügen"_s);
    QCOMPARE(folder, QDir(pictures).absolutePath());
    QCOMPARE(filters, QStringList{u"Bild Dateien (*.BMP *.JPG *.GIF)"_s});
    listed.sort();
    QCOMPARE(listed, (QStringList{u"RADIO.GIF"_s, u"logo.jpg"_s}));
    QVERIFY(m_boxes->shown.isEmpty());
    if (choose) {
        // A chosen file is stored as the full path in the pictures folder, and its preview is
        // loaded at once.
        QCOMPARE(text(u"txtSenderBild"_s), pictures + u"/logo.jpg"_s);
        QCOMPARE(imageSize(), QSize(6, 4));
    } else {
        // Cancelling leaves the typed text and the earlier preview as they were.
        QCOMPARE(text(u"txtSenderBild"_s), u"wie vorher"_s);
        QCOMPARE(imageSize(), before);
    }
}

void tst_StationEditor::pictureChooserFolder_data()
{
    QTest::addColumn<QString>("pictures"); // the desktop's pictures folder, below the home folder
    QTest::addColumn<QString>("existing"); // what of it exists
    QTest::addColumn<QString>("opened");
    // "Medien/Bilder/Radio" with only "Medien" present opens "Medien", the part that exists. With
    // no folder at all the chooser opens in the home folder; the empty name in that row's third
    // column stands for it.
    QTest::newRow("there") << u"Bilder"_s << u"Bilder"_s << u"Bilder"_s;
    QTest::newRow("missing: its parent") << u"Medien/Bilder/Radio"_s << u"Medien"_s << u"Medien"_s;
    QTest::newRow("missing: home") << u"Bilder"_s << QString() << QString();
}

// The chooser opens in a folder that exists and with an empty name field,
// whatever is left of the pictures folder.
void tst_StationEditor::pictureChooserFolder()
{
    QFETCH(QString, pictures);
    QFETCH(QString, existing);
    QFETCH(QString, opened);
    const QDir home = QDir::home();
    // Both trees are removed first, so only what existing names is there.
    QVERIFY(QDir(home.filePath(u"Bilder"_s)).removeRecursively());
    QVERIFY(QDir(home.filePath(u"Medien"_s)).removeRecursively());
    if (!existing.isEmpty())
        QVERIFY(home.mkpath(existing));
    // QStandardPaths on a desktop following the XDG user-dirs rules reads the pictures folder from
    // this file. Writing it points PicturesLocation at the row's folder, and the check below
    // confirms that before the program starts.
    const QString dirs = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/user-dirs.dirs"_s;
    QFile file(dirs);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("XDG_PICTURES_DIR=\"$HOME/" + pictures.toUtf8() + "\"\n");
    file.close();
    // The guard deletes the file when the test returns, even after a failed check, so later tests
    // see the normal pictures folder.
    const auto removeDirs = qScopeGuard([&] { QFile::remove(dirs); });
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), home.filePath(pictures));

    QVERIFY(start());
    QVERIFY(open(Own));
    QString folder;
    QString name;
    AtModal<QFileDialog> user([&](QFileDialog &dialog) {
        folder = dialog.directory().absolutePath();
        name = dialog.findChild<QLineEdit *>(u"fileNameEdit"_s)->text();
        dialog.reject();
    });
    click(u"btnBild"_s);
    QVERIFY(user.ran());
    // cleanPath makes the home case comparable: filePath of an empty name gives the home folder.
    QCOMPARE(folder, QDir::cleanPath(home.filePath(opened)));
    // The name field starts empty whatever folder is opened.
    QCOMPARE(name, QString());
    QVERIFY(m_boxes->shown.isEmpty());
}

void tst_StationEditor::pictureOnActivation_data()
{
    QTest::addColumn<QString>("picture"); // "web": the loopback address; a fixture's name: its file
    QTest::addColumn<QSize>("shown");
    QTest::newRow("an address, fetched") << u"web"_s << QSize(6, 4);
    QTest::newRow("a local file") << u"tiny.png"_s << QSize(6, 4);
    QTest::newRow("a path that does not load") << u"/nirgends/bild.png"_s << QSize(128, 128);
    QTest::newRow("none") << u""_s << QSize();
}

void tst_StationEditor::pictureOnActivation()
{
    QFETCH(QString, picture);
    QFETCH(QSize, shown);
    // The local server answers /logo.jpg with the JPEG fixture, so the "web" row fetches a real
    // picture without leaving the machine.
    LoopbackServer server;
    server.route("/logo.jpg", Response().header("content-type", "image/jpeg").body(webfixtures::bytes("tiny.jpg")));
    QVERIFY(server.start());
    if (picture == u"web")
        picture = QString::fromLatin1(server.url("/logo.jpg"));
    else if (picture == u"tiny.png")
        picture = pictureFile("tiny.png");
    // The picture is stored in the catalogue before the start, so the editor must load it when it
    // is activated, not when the field is typed.
    QVERIFY(start(withOverrides(Own, {{u"SenderBild"_s, picture}})));
    QVERIFY(open(Own));
    // The fetch from the server completes asynchronously, so the size is polled. A path that does
    // not load still shows a 128 by 128 picture, while an empty one shows none.
    QTRY_COMPARE(imageSize(), shown);
    QVERIFY(m_boxes->shown.isEmpty());
}

void tst_StationEditor::webPage_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QStringList>("opened");
    QTest::newRow("web address") << u"http://mein.example/seite"_s << QStringList{u"http://mein.example/seite"_s};
    QTest::newRow("secure address") << u"https://mein.example/"_s << QStringList{u"https://mein.example/"_s};
    QTest::newRow("without scheme") << u"www.mein.example"_s << QStringList{u"http://www.mein.example"_s};
    QTest::newRow("none") << u"?"_s << QStringList{};
    // A script, a file URL or a local path opens nothing and shows no box either.
    QTest::newRow("a script") << u"javascript:alert(1)"_s << QStringList{};
    QTest::newRow("a local file") << u"file:///etc/passwd"_s << QStringList{};
    QTest::newRow("a local path") << u"/etc/passwd"_s << QStringList{};
}

void tst_StationEditor::webPage()
{
    QFETCH(QString, link);
    QFETCH(QStringList, opened);
    // Browser records each link the program would open in opened, instead of starting a real
    // browser.
    Browser browser;
    QVERIFY(start());
    QVERIFY(open(Own));
    field(u"txtSenderLink"_s)->setText(link);
    click(u"btnLink"_s);
    QCOMPARE(browser.opened, opened);
    QVERIFY(m_boxes->shown.isEmpty());
}

QTEST_MAIN(tst_StationEditor)
#include "tst_stationeditor.moc"
