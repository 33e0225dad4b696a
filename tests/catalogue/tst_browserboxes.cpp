// The filter, genre, country and order boxes and the free-text search on
// the real main window: each pick's rows and order, the marker colours, the
// one-box rule of the focus, the search key by key, and the database held
// by another action.

#include "browserFixture.h"
#include "catalogue/listboxes.h"
#include "catalogue/stationbrowser.h"
#include "platform/controls/olecolor.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QWindow>

using namespace Qt::StringLiterals;
using namespace tonvista;
using browserfixture::highlighted;
using browserfixture::listed;

namespace {

const QColor Grey = oleColor(0xE0E0E0);
const QColor Green = oleColor(0x00FF00);

const QString FullList = u"1,2,8,4,3,5"_s;

} // namespace

class TestBrowserBoxes : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MainProgram> m_program;
    QStringList m_messages;

    frmNetRadio &window() const { return m_program->window(); }
    sevText *box(QStringView name) const { return window().ctl<sevText>(name); }
    sevText *filtern() const { return box(u"cboFiltern"); }
    sevText *genre() const { return box(u"cboGenre"); }
    sevText *land() const { return box(u"cboLand"); }
    sevText *sortieren() const { return box(u"cboSortieren"); }
    sevText *suche() const { return box(u"txtSuche"); }
    QLineEdit *searchLine() const { return suche()->lineEdit(); }
    QString count() const { return box(u"txtCount")->text(); }
    QWidget *knob1() const { return m_program->knob1(); }
    QWidget *focused() const { return QApplication::focusWidget(); }

    // Each box's text and marker: "Filtern grey|Genre grey|...".
    QString boxes() const
    {
        QStringList all;
        for (sevText *b : {filtern(), genre(), land(), sortieren(), suche()})
            all.append(b->text() + (b->markerColor() == Green ? u" green"_s
                                    : b->markerColor() == Grey ? u" grey"_s
                                                               : u" other"_s));
        return all.join(u'|');
    }

    void start(const QStringList &changes = {})
    {
        browserfixture::makeWorkingCatalogue(changes);
        m_program = browserfixture::startProgram();
        QVERIFY(m_program);
        QVERIFY(m_program->browser());
    }

    // The box gets the focus as a click into it gives it.
    void focusBox(sevText *b)
    {
        b->comboBox() ? b->comboBox()->setFocus(Qt::MouseFocusReason) : b->lineEdit()->setFocus(Qt::MouseFocusReason);
        QVERIFY(b->isAncestorOf(focused()));
    }

    // The user's pick of an entry in the open list of a drop-down.
    static void choose(sevText *b, const QString &entry)
    {
        QComboBox *combo = b->comboBox();
        const int i = combo->findText(entry, Qt::MatchExactly | Qt::MatchCaseSensitive);
        QVERIFY2(i >= 0, qPrintable(entry));
        combo->setCurrentIndex(i);
        Q_EMIT combo->activated(i);
    }

    void pick(sevText *b, const QString &entry)
    {
        focusBox(b);
        choose(b, entry);
    }

    void typeText(const QString &text)
    {
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(searchLine(), char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, searchLine(), Qt::Key(c.toUpper().unicode()), QString(c), {});
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        shell::setMessageHandler([this](const shell::MessageRequest &r) {
            m_messages.append(r.text);
            return shell::MessageResult::Ok;
        });
    }

    void init() { m_messages.clear(); }

    void cleanup()
    {
        m_program.reset();
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
    }

    void startShowsTheFullListWithTheCurrentStation()
    {
        start();
        QCOMPARE(listed(), FullList);
        QCOMPARE(highlighted(), u"4"_s); // AktNr's default
        QCOMPARE(count(), u"6 Sender"_s);
        QCOMPARE(boxes(), u"Filtern grey|Genre grey|Land grey|Sortieren grey| grey"_s);
        QCOMPARE(m_program->browser()->boxes().ActiveFilter(), u"sortieren"_s);
    }

    void picks_data()
    {
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("highlight");
        QTest::addColumn<QString>("boxesAfter");
        const QString neutralBut = u"Filtern grey|Genre grey|Land grey|Sortieren grey| grey"_s;
        auto boxesWith = [](int index, const QString &shown) {
            QStringList all{u"Filtern grey"_s, u"Genre grey"_s, u"Land grey"_s, u"Sortieren grey"_s, u" grey"_s};
            all[index] = shown;
            return all.join(u'|');
        };
        QTest::newRow("Alle") << u"cboFiltern"_s << u"Alle"_s << FullList << u"4"_s << neutralBut;
        QTest::newRow("Favoriten, Null name first") << u"cboFiltern"_s << u"Favoriten"_s << u"6,2,4"_s << QString()
                                                    << boxesWith(0, u"Favoriten green"_s);
        QTest::newRow("Bitrate > 127: not 127, not 096")
            << u"cboFiltern"_s << u"Bitrate > 127"_s << u"6,1,2,8,5"_s << QString()
            << boxesWith(0, u"Bitrate > 127 green"_s);
        QTest::newRow("Bitrate > 159") << u"cboFiltern"_s << u"Bitrate > 159"_s << u"6,2"_s << QString()
                                       << boxesWith(0, u"Bitrate > 159 green"_s);
        QTest::newRow("Bitrate > 191") << u"cboFiltern"_s << u"Bitrate > 191"_s << u"2"_s << QString()
                                       << boxesWith(0, u"Bitrate > 191 green"_s);
        QTest::newRow("Eigene Sender") << u"cboFiltern"_s << u"Eigene Sender"_s << u"6,4"_s << QString()
                                       << boxesWith(0, u"Eigene Sender green"_s);
        QTest::newRow("genre Alle") << u"cboGenre"_s << u"Alle"_s << FullList << u"4"_s << neutralBut;
        QTest::newRow("Rock holds Punk Rock and Rock and Roll")
            << u"cboGenre"_s << u"Rock"_s << u"1,2,4,3"_s << QString() << boxesWith(1, u"Rock green"_s);
        QTest::newRow("Punk Rock") << u"cboGenre"_s << u"Punk Rock"_s << u"1"_s << QString()
                                   << boxesWith(1, u"Punk Rock green"_s);
        QTest::newRow("a genre nobody plays") << u"cboGenre"_s << u"Tango"_s << QString() << QString()
                                              << boxesWith(1, u"Tango green"_s);
        QTest::newRow("entry Land") << u"cboLand"_s << u"Land"_s << FullList << u"4"_s << neutralBut;
        QTest::newRow("GER") << u"cboLand"_s << u"GER"_s << u"1,2,3"_s << QString() << boxesWith(2, u"GER green"_s);
        QTest::newRow("AUT") << u"cboLand"_s << u"AUT"_s << u"4"_s << QString() << boxesWith(2, u"AUT green"_s);
        QTest::newRow("Sendername") << u"cboSortieren"_s << u"Sendername"_s << FullList << u"4"_s
                                    << boxesWith(3, u"Sendername green"_s);
        QTest::newRow("most played first") << u"cboSortieren"_s << u"Abspielh\u00e4ufigkeit"_s << u"2,4,8,1,5,3"_s
                                           << QString() << boxesWith(3, u"Abspielh\u00e4ufigkeit green"_s);
        QTest::newRow("last played first, empty then Null last")
            << u"cboSortieren"_s << u"Abspieldatum"_s << u"2,4,1,5,3,8"_s << QString()
            << boxesWith(3, u"Abspieldatum green"_s);
        QTest::newRow("best rated first") << u"cboSortieren"_s << u"Bewertung"_s << u"4,2,5,1,8,3"_s << QString()
                                          << boxesWith(3, u"Bewertung green"_s);
    }

    void picks()
    {
        QFETCH(QString, boxName);
        QFETCH(QString, entry);
        QFETCH(QString, rows);
        QFETCH(QString, highlight);
        QFETCH(QString, boxesAfter);
        start();
        QAbstractItemModelTester tester(stationList()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Another box's choice and a search text, which the pick puts back.
        pick(genre(), u"Jazz"_s);
        QCOMPARE(listed(), u"5"_s);
        suche()->setText(u"ro"_s);
        const QString before = CurrentStation.SenderName;

        pick(box(boxName), entry);
        QCOMPARE(listed(), rows);
        QCOMPARE(highlighted(), highlight);
        QCOMPARE(boxes(), boxesAfter);
        QCOMPARE(count(), QString::number(rows.isEmpty() ? 0 : rows.count(u',') + 1) + u" Sender"_s);
        QCOMPARE(focused(), knob1());
        QVERIFY(window().isEnabled());
        QCOMPARE(CurrentStation.SenderName, before); // a pick reads no station
    }

    void clickIntoADropDownAndPickAnEntry()
    {
        start();
        // As the window system delivers them: the press opens the list, the
        // release leaves it open, a click on an entry picks it.
        QWindow *main = window().windowHandle();
        const QPoint text = genre()->mapTo(&window(), QPoint(10, genre()->height() / 2)); // on its text
        QTest::mousePress(main, Qt::LeftButton, {}, text);
        QTest::mouseRelease(main, Qt::LeftButton, {}, text, 150);
        QAbstractItemView *popup = genre()->comboBox()->view();
        QTRY_VERIFY(popup->isVisible());
        QTest::qWait(50);
        QVERIFY(popup->isVisible());
        QCOMPARE(m_program->browser()->boxes().ActiveFilter(), u"genre"_s);
        const QModelIndex rock = popup->model()->index(genre()->comboBox()->findText(u"Rock"_s), 0);
        popup->scrollTo(rock);
        QWindow *list = popup->window()->windowHandle();
        const QPoint at = popup->viewport()->mapTo(popup->window(), popup->visualRect(rock).center());
        QTest::mouseClick(list, Qt::LeftButton, {}, at);
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(genre()->text(), u"Rock"_s);
        QCOMPARE(listed(), u"1,2,4,3"_s);
        QCOMPARE(genre()->markerColor(), Green);
    }

    // A text the program sets, even reported as a change, acts only in the
    // box that last had the focus; a pick by the user always acts (its box
    // tells its focus first).
    void onlyTheBoxWithTheFocusActs()
    {
        start();
        const auto programSets = [](sevText *b, const QString &text) {
            b->setText(text);
            Q_EMIT b->selectionChange();
        };
        // At start the order box is the active one: a genre change without
        // the focus does nothing, an order change does.
        programSets(genre(), u"Rock"_s);
        QCOMPARE(listed(), FullList);
        QCOMPARE(genre()->markerColor(), Grey);
        programSets(sortieren(), u"Bewertung"_s);
        QCOMPARE(listed(), u"4,2,5,1,8,3"_s);
        // The user's pick in a box that has not told its focus.
        choose(genre(), u"Jazz"_s);
        QCOMPARE(m_program->browser()->boxes().ActiveFilter(), u"genre"_s);
        QCOMPARE(listed(), u"5"_s);
        // The focus moves the rule on.
        pick(land(), u"AUT"_s);
        QCOMPARE(listed(), u"4"_s);
        programSets(filtern(), u"Favoriten"_s);
        QCOMPARE(listed(), u"4"_s);
        QCOMPARE(land()->text(), u"AUT"_s);
        QCOMPARE(land()->markerColor(), Green);
        // Clicking into the search box changes nothing but the rule.
        searchLine()->setFocus(Qt::MouseFocusReason);
        QCOMPARE(m_program->browser()->boxes().ActiveFilter(), u"suche"_s);
        QCOMPARE(listed(), u"4"_s);
        QCOMPARE(count(), u"1 Sender"_s);
        QCOMPARE(boxes(), u"Favoriten grey|Genre grey|AUT green|Sortieren grey| grey"_s);
    }

    void orderBoxAtSortierenOnlyPutsTheOthersBack()
    {
        start();
        pick(genre(), u"Rock"_s);
        focusBox(sortieren());
        sortieren()->setText(u"Sortieren"_s);
        Q_EMIT sortieren()->selectionChange();
        QCOMPARE(boxes(), u"Filtern grey|Genre grey|Land grey|Sortieren grey| grey"_s);
        QCOMPARE(listed(), u"1,2,4,3"_s);
        QVERIFY(sortieren()->isAncestorOf(focused()));
    }

    // Rows as the sqlite3 shell stores an INSERT that names only a few
    // fields, every other one Null: 9 with number, name and address, 10
    // with number and address. 9 is listed, and no box or search finds a
    // row by a Null field.
    void rowWithFieldsLeftOut_data()
    {
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("rows");
        QTest::newRow("Favoriten") << u"cboFiltern"_s << u"Favoriten"_s << u"6,2,4"_s;
        QTest::newRow("Bitrate > 127") << u"cboFiltern"_s << u"Bitrate > 127"_s << u"6,1,2,8,5"_s;
        QTest::newRow("Eigene Sender") << u"cboFiltern"_s << u"Eigene Sender"_s << u"6,4"_s;
        QTest::newRow("genre") << u"cboGenre"_s << u"Rock"_s << u"1,2,4,3"_s;
        QTest::newRow("country") << u"cboLand"_s << u"GER"_s << u"1,2,3"_s;
        QTest::newRow("best rated first, Null last") << u"cboSortieren"_s << u"Bewertung"_s << u"4,2,5,1,8,3,9"_s;
        QTest::newRow("search by name") << u"txtSuche"_s << u"fm"_s << u"1,9"_s;
        QTest::newRow("any text, not Null") << u"txtSuche"_s << u"**"_s << u"6,1,2,9,8,4,3,5"_s;
    }

    void rowWithFieldsLeftOut()
    {
        QFETCH(QString, boxName);
        QFETCH(QString, entry);
        QFETCH(QString, rows);
        start({u"INSERT INTO liste (nr, SenderName, SenderUrl) VALUES (9, 'Mitte FM', 'http://127.0.0.1/m')"_s,
               u"INSERT INTO liste (nr, SenderUrl) VALUES (10, 'http://127.0.0.1/n')"_s});
        QVERIFY(m_program);
        QCOMPARE(listed(), u"1,2,9,8,4,3,5"_s);
        QCOMPARE(count(), u"7 Sender"_s);
        if (boxName == u"txtSuche") {
            QTest::mouseClick(searchLine(), Qt::LeftButton);
            typeText(entry);
        } else {
            pick(box(boxName), entry);
        }
        QCOMPARE(listed(), rows);
        QVERIFY(window().isEnabled());
    }

    void searchKeyByKey()
    {
        start();
        pick(filtern(), u"Favoriten"_s);
        QTest::mouseClick(searchLine(), Qt::LeftButton);
        QCOMPARE(m_program->browser()->boxes().ActiveFilter(), u"suche"_s);
        QCOMPARE(listed(), u"6,2,4"_s); // the click alone changes nothing

        // "r" going down puts the drop-downs back; going up, one character
        // shows the full list with the current station.
        QTest::keyPress(searchLine(), Qt::Key_R);
        QCOMPARE(boxes(), u"Filtern grey|Genre grey|Land grey|Sortieren grey|r grey"_s);
        QCOMPARE(listed(), u"6,2,4"_s);
        QTest::keyRelease(searchLine(), Qt::Key_R);
        QCOMPARE(listed(), FullList);
        QCOMPARE(highlighted(), u"4"_s);

        QTest::keyClick(searchLine(), Qt::Key_O);
        QCOMPARE(suche()->text(), u"ro"_s);
        QCOMPARE(listed(), u"1,2,4,3"_s); // name, genre, city or comment
        QCOMPARE(highlighted(), QString());
        QCOMPARE(suche()->markerColor(), Green);
        QCOMPARE(count(), u"4 Sender"_s);
        QVERIFY(window().isEnabled());
        QCOMPARE(focused(), static_cast<QWidget *>(searchLine()));

        // A key that changes nothing still puts the boxes back and searches.
        filtern()->setText(u"Favoriten"_s);
        stationList()->clear();
        QTest::keyClick(searchLine(), Qt::Key_Shift);
        QCOMPARE(filtern()->text(), u"Filtern"_s);
        QCOMPARE(listed(), u"1,2,4,3"_s);

        // Down to one character: the full list again, the marker grey.
        QTest::keyClick(searchLine(), Qt::Key_Backspace);
        QCOMPARE(listed(), FullList);
        QCOMPARE(highlighted(), u"4"_s);
        QCOMPARE(suche()->markerColor(), Grey);
        QCOMPARE(count(), u"6 Sender"_s);
        QCOMPARE(focused(), static_cast<QWidget *>(searchLine()));
    }

    void searchTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QStringList>("changes");
        QTest::newRow("case does not matter") << u"RO"_s << u"1,2,4,3"_s << QStringList();
        QTest::newRow("a quote in name and comment") << u"'E"_s << u"4"_s << QStringList();
        QTest::newRow("a quote in a comment") << u"k's"_s << u"4"_s << QStringList();
        QTest::newRow("two blanks") << u"  "_s << u"5"_s << QStringList();
        // "Bonn" of the station without name.
        QTest::newRow("a typed wildcard") << u"B*n"_s << u"6,2"_s << QStringList();
        QTest::newRow("without it") << u"Bn"_s << QString() << QStringList();
        QTest::newRow("a city") << u"Ismaning"_s << u"3"_s << QStringList();
        QTest::newRow("a country code is not searched") << u"SUI"_s << QString() << QStringList();
        QTest::newRow("a pattern the engine rejects") << u"[ro"_s << QString() << QStringList();
        QTest::newRow("a list of characters") << u"[JZ]a"_s << u"5"_s << QStringList();
        QTest::newRow("an umlaut without regard to case") << u"öKO"_s << u"8"_s << QStringList();
        // The list reads the start of a name; the search tests all of it.
        QTest::newRow("the end of a long name")
            << u"Schluss"_s << u"3"_s
            << QStringList{u"UPDATE liste SET SenderName = SenderName || replace(hex(zeroblob(1000)), '00', 'xy')"
                           u" || ' Schluss' WHERE nr = 3"_s};
    }

    void searchTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, rows);
        QFETCH(QStringList, changes);
        start(changes);
        QTest::mouseClick(searchLine(), Qt::LeftButton);
        // Typed character by character; the last key's search is the one seen.
        typeText(text);
        QCOMPARE(suche()->text(), text);
        QCOMPARE(listed(), rows);
        QCOMPARE(count(), QString::number(rows.isEmpty() ? 0 : rows.count(u',') + 1) + u" Sender"_s);
        QCOMPARE(suche()->markerColor(), Green);
        QCOMPARE(highlighted(), QString());
        QVERIFY(window().isEnabled());
        QCOMPARE(focused(), static_cast<QWidget *>(searchLine()));
    }

    void searchBoxHoldsAHundredCharacters()
    {
        start();
        QTest::mouseClick(searchLine(), Qt::LeftButton);
        QTest::keyClicks(searchLine(), QString(120, u'x'));
        QCOMPARE(suche()->text().size(), 100);
        QCOMPARE(listed(), QString());
    }

    void nothingChangesWhileAnotherActionHoldsTheDatabase()
    {
        start();
        pick(genre(), u"Rock"_s);
        QString before = boxes();
        DatabaseAction update(DatabaseWay::Write); // as the catalogue update holds it
        QVERIFY(update.open());
        pick(filtern(), u"Favoriten"_s);
        QCOMPARE(listed(), u"1,2,4,3"_s);
        QCOMPARE(count(), u"4 Sender"_s);
        QCOMPARE(boxes(), before.replace(u"Filtern grey"_s, u"Favoriten grey"_s));
        QVERIFY(window().isEnabled());
        QTest::mouseClick(searchLine(), Qt::LeftButton);
        typeText(u"ja"_s);
        QCOMPARE(listed(), u"1,2,4,3"_s);
        QCOMPARE(genre()->text(), u"Rock"_s);
        QCOMPARE(genre()->markerColor(), Green);
        QVERIFY(window().isEnabled());
        // The other action's pair is still its own.
        QVERIFY(update.holdsPair());
        QVERIFY(update.database().isOpen());
        QVERIFY(update.close());
        QTest::keyClick(searchLine(), Qt::Key_Z);
        QCOMPARE(listed(), u"5"_s);
    }
};

QTEST_MAIN(TestBrowserBoxes)
#include "tst_browserboxes.moc"
