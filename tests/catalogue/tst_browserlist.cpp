// The station list under the mouse on the real main window: the left and
// right click with the station context menu, the hover panel, the random
// pick, the favourite button, clicks while another action holds the
// database, and rows another tool stored.

#include "browserFixture.h"
#include "catalogue/listboxes.h"
#include "catalogue/listinteraction.h"
#include "catalogue/stationbrowser.h"
#include "platform/controls/mybutton.h"
#include "player/codetables.h"
#include "player/formdialog.h"
#include "player/frmbilder.h"
#include "player/frmstatus.h"
#include "engine/playback.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/sqliteshell.h"
#include "tests/support/tooltiptext.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSet>
#include <QSignalSpy>
#include <QTimer>

#include <utility>

using namespace Qt::StringLiterals;
using namespace tonvista;
using browserfixture::highlighted;
using browserfixture::listed;
using testsupport::LoopbackServer;
using testsupport::Response;

namespace {

struct Shown {
    QString text;
    QString title;
    shell::MessageIcon icon;
    shell::MessageButtons buttons;
};

// What the status popup showed, and whether the main window waited for it.
struct Popup {
    QString text;
    bool modalOverMainWindow = false;
};

QImage imageOf(const QPixmap &p)
{
    return p.toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestBrowserList : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MainProgram> m_program;
    QList<Shown> m_shown;
    shell::MessageResult m_answer = shell::MessageResult::Yes;

    frmNetRadio &window() const { return m_program->window(); }
    QTreeView *list() const { return window().ctl<QTreeView>(u"ListView1"); }
    QWidget *viewport() const { return list()->viewport(); }
    QLabel *label(QStringView name) const { return window().ctl<QLabel>(name); }
    QWidget *panel() const { return window().ctl<QWidget>(u"fraToolTip"); }
    QWidget *shape() const { return window().ctl<QWidget>(u"Shape1"); }
    QMenu *menu() const { return m_program->browser()->stationMenu(); }
    QAction *entry(int position) const { return menu()->actions().value(position); }
    // The name of the station the hover panel shows, its key.
    QString hoverKey() const { return m_program->browser()->interaction().hoverKey(); }

    void start(const QStringList &changes = {})
    {
        browserfixture::makeWorkingCatalogue(changes);
        m_program = browserfixture::startProgram();
        QVERIFY(m_program);
    }

    // The middle of the row of station nr, in the list's viewport.
    QPoint rowPoint(int nr) const
    {
        const int row = stationList()->model()->findStation(nr);
        return list()->visualRect(stationList()->model()->index(row, StationListModel::NameColumn)).center();
    }

    QPoint belowTheRows() const { return QPoint(20, viewport()->height() - 3); }

    static void moveTo(QWidget *w, const QPoint &p)
    {
        QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }

    // A point of the window's own face, on no control.
    QPoint windowSurface() const
    {
        for (int y = 5; y < window().height(); y += 7)
            for (int x = 5; x < window().width(); x += 7)
                if (!window().childAt(x, y))
                    return {x, y};
        return {};
    }

    // Runs the favourite button and reads the popup it waits for.
    Popup clickFavourite()
    {
        Popup seen;
        QObject whileClicking; // no check outlives the click
        QTimer::singleShot(0, &whileClicking, [&] {
            frmStatus *status = frmStatus::loaded();
            if (!status || !status->isVisible())
                return;
            seen.text = status->lblStatus()->text();
            seen.modalOverMainWindow = QApplication::activeModalWidget() == status
                                       && status->parentWidget() == &window();
            status->close();
        });
        QTest::mouseClick(window().ctl<MyButton>(u"btnFavorit"), Qt::LeftButton);
        return seen;
    }

    QString storedFavorit(int nr) const
    {
        db::Database db;
        db::Recordset rs;
        if (!db.open(browserfixture::cataloguePath(), db::Sharing::Exclusive, db::Access::ReadOnly)
            || !rs.open(db, u"SELECT Favorit FROM liste WHERE nr = ?"_s, db::RecordsetKind::Snapshot, {nr}))
            return u"<error>"_s;
        return rs.textOf(0).value_or(u"<null>"_s);
    }

    // The user's pick of an entry of a drop-down, after a click into it.
    void pick(QStringView box, const QString &entry)
    {
        QComboBox *combo = window().ctl<sevText>(box)->comboBox();
        combo->setFocus(Qt::MouseFocusReason);
        const int i = combo->findText(entry);
        combo->setCurrentIndex(i);
        Q_EMIT combo->activated(i);
    }

private Q_SLOTS:
    void initTestCase()
    {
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
        if (frmStatus *status = frmStatus::loaded())
            status->close();
        m_program.reset();
    }

    void leftClickMakesTheRowCurrent()
    {
        start();
        QSignalSpy changed(m_program->browser(), &StationBrowser::currentStationChanged);
        auto *booster = window().ctl<QWidget>(u"Command1");
        booster->setEnabled(false);

        QTest::mouseClick(viewport(), Qt::LeftButton, {}, rowPoint(2));
        QCOMPARE(highlighted(), u"2"_s);
        QCOMPARE(CurrentStation.nr, qint16(2));
        QCOMPARE(CurrentStation.SenderName, u"Bayern 3"_s);
        QCOMPARE(CurrentStation.Bitrate, u"192"_s);
        QVERIFY(booster->isEnabled());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(QApplication::overrideCursor(), nullptr); // the hourglass is gone again

        // The keys move the highlight only.
        QTest::keyClick(list(), Qt::Key_Down);
        QCOMPARE(highlighted(), u"8"_s);
        QCOMPARE(CurrentStation.nr, qint16(2));
        // A click beside the rows reads nothing.
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, belowTheRows());
        QCOMPARE(CurrentStation.nr, qint16(2));
        QCOMPARE(changed.count(), 1);
    }

    // Rows the sqlite3 shell changed or added while the program was closed:
    // a renamed station, whose key is still its old name's, and a row of
    // only a number, name and address, without key and with every other
    // field Null. At the next start each stands at its name's place, and a
    // click there makes that station current and plays it.
    void rowsAnotherToolStoredStandAtTheirNamesPlaces()
    {
        const QByteArray mp3 = testsupport::fixture("tone440.mp3");
        QVERIFY(!mp3.isEmpty());
        LoopbackServer server;
        for (const QByteArray &path : {QByteArray("/renamed"), QByteArray("/added")})
            server.route(path, Response(QByteArrayLiteral("ICY 200 OK"))
                                   .header("content-type", "audio/mpeg")
                                   .header("icy-name", "Radio " + path.mid(1))
                                   .body(mp3.repeated(4))
                                   .hold());
        QVERIFY(server.start());
        browserfixture::makeWorkingCatalogue();
        const QString file = browserfixture::cataloguePath();
        SQLITE_SHELL(file,
                     u"UPDATE liste SET SenderName = '00 Aaa', SenderUrl = '%1' WHERE nr = 5;"
                     u" INSERT INTO liste (nr, SenderName, SenderUrl) VALUES (9, 'Mitte FM', '%2')"_s
                         .arg(QString::fromLatin1(server.url("/renamed")), QString::fromLatin1(server.url("/added"))),
                     QString());

        m_program = browserfixture::startProgram();
        QVERIFY(m_program);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.value(0).text));
        QCOMPARE(listed(), u"5,1,2,9,8,4,3"_s);
        QCOMPARE(window().ctl<sevText>(u"txtCount")->text(), u"7 Sender"_s);

        const auto clickRow = [this](int row) {
            const QModelIndex at = stationList()->model()->index(row, StationListModel::NameColumn);
            QTest::mouseClick(viewport(), Qt::LeftButton, {}, list()->visualRect(at).center());
        };
        clickRow(3);
        QCOMPARE(CurrentStation.nr, qint16(9));
        QCOMPARE(CurrentStation.SenderName, u"Mitte FM"_s);
        // Its Null fields read as their defaults.
        QCOMPARE(CurrentStation.Genre, QString());
        QCOMPARE(CurrentStation.Absenkung, 50.0f);
        QCOMPARE(CurrentStation.standard, true);
        QCOMPARE(CurrentStation.Counter, 0);

        clickRow(0);
        QCOMPARE(CurrentStation.nr, qint16(5));
        QCOMPARE(CurrentStation.SenderName, u"00 Aaa"_s);
        QTest::mouseClick(window().ctl<MyButton>(u"MyButton2"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(window().ctl<QLabel>(u"lblName")->text(), u"Radio renamed"_s, 20000);
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().target, QByteArray("/renamed"));
        QCOMPARE(m_program->playback().playedStationNr(), u"5"_s);
        m_program->playback().StopPlayback();
        QTRY_VERIFY_WITH_TIMEOUT(!m_program->playback().connectThreadRunning(), 20000);

        // Only the keys were written: the Nulls stay in the file.
        SQLITE_SHELL(file, u"SELECT quote(Genre), quote(Favorit), quote(Counter), quote(Absenkung) FROM liste"
                           u" WHERE nr = 9"_s,
                     u"NULL|NULL|NULL|NULL"_s);
    }

    void clickWhileAnotherActionHoldsTheDatabaseKeepsTheCurrentStation()
    {
        start();
        QCOMPARE(CurrentStation.SenderName, u"Radio 'Eins'"_s);
        DatabaseAction update(DatabaseWay::Write);
        QVERIFY(update.open());
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, rowPoint(2));
        QTest::mouseClick(viewport(), Qt::RightButton, {}, rowPoint(1));
        menu()->hide();
        QCOMPARE(CurrentStation.nr, qint16(4));
        QCOMPARE(CurrentStation.SenderName, u"Radio 'Eins'"_s);
        QCOMPARE(CurrentStation.Favorit, true);
        QCOMPARE(CurrentStation.standard, false);
        QVERIFY(update.database().isOpen());
        QVERIFY(update.close());
    }

    void rightClickOpensTheMenuOnTheRowsStation()
    {
        start();
        auto *booster = window().ctl<QWidget>(u"Command1");
        booster->setEnabled(false);
        QSignalSpy edit(m_program->browser(), &StationBrowser::editStationRequested);
        QSignalSpy report(m_program->browser(), &StationBrowser::reportStationRequested);

        const QPoint at = rowPoint(5);
        QTest::mouseClick(viewport(), Qt::RightButton, {}, at);
        QCOMPARE(highlighted(), u"5"_s);
        QCOMPARE(CurrentStation.SenderName, u"Zürich Jazz"_s);
        QVERIFY(menu()->isVisible());
        // At the mouse: below it, or above it where the screen ends.
        const QPoint global = viewport()->mapToGlobal(at);
        QCOMPARE(menu()->x(), global.x());
        QVERIFY(menu()->y() == global.y() || menu()->geometry().bottom() + 1 == global.y());
        QVERIFY(!booster->isEnabled());

        QStringList entries;
        for (QAction *a : menu()->actions())
            entries.append(a->isSeparator() ? u"-"_s : a->text());
        QCOMPARE(entries, (QStringList{u"Markierten Radiosender bearbeiten"_s, u"-"_s,
                                       u"Markierten Radiosender als fehlerhaft melden"_s, u"-"_s,
                                       u"Radiosender zuf\u00e4llig aussuchen ..."_s}));
        // The start-up gave the entries their pictures.
        const frmBilder &store = frmBilder::instance();
        QCOMPARE(imageOf(entry(0)->icon().pixmap(store.imgEdit().size())), imageOf(store.imgEdit()));
        QCOMPARE(imageOf(entry(2)->icon().pixmap(store.imgDel().size())), imageOf(store.imgDel()));
        QCOMPARE(imageOf(entry(4)->icon().pixmap(store.imgSync().size())), imageOf(store.imgSync()));

        entry(0)->trigger();
        entry(2)->trigger();
        QCOMPARE(edit.count(), 1);
        QCOMPARE(report.count(), 1);
        menu()->hide();
        // The first entry opened the station editor beside the main window.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *editor = qobject_cast<FormDialog *>(w); editor && editor->isVisible())
                editor->close();
        }
        QVERIFY(window().isEnabled());

        // Without a highlighted row a right click does nothing.
        pick(u"cboFiltern", u"Favoriten"_s);
        QCOMPARE(highlighted(), QString());
        QTest::mouseClick(viewport(), Qt::RightButton, {}, belowTheRows());
        QVERIFY(!menu()->isVisible());
        QCOMPARE(CurrentStation.SenderName, u"Zürich Jazz"_s);
    }

    void randomPick_data()
    {
        QTest::addColumn<QString>("genre");
        QTest::addColumn<QStringList>("possible");
        QTest::newRow("no row") << u"Tango"_s << QStringList{QString()};
        QTest::newRow("one row") << u"Punk Rock"_s << QStringList{QString()};
        QTest::newRow("two rows") << u"Pop"_s << QStringList{u"2"_s, u"5"_s};
        QTest::newRow("four rows") << u"Rock"_s << QStringList{u"1"_s, u"2"_s, u"4"_s, u"3"_s};
    }

    void randomPick()
    {
        QFETCH(QString, genre);
        QFETCH(QStringList, possible);
        start({u"UPDATE liste SET Genre = 'Pop' WHERE nr = 5"_s});
        pick(u"cboGenre", genre);
        QCOMPARE(highlighted(), QString());
        QSet<QString> seen;
        for (int i = 0; i < 60; ++i) {
            entry(4)->trigger();
            QVERIFY2(possible.contains(highlighted()), qPrintable(highlighted()));
            seen.insert(highlighted());
            const QModelIndex index = list()->currentIndex();
            if (index.isValid())
                QVERIFY(viewport()->rect().intersects(list()->visualRect(index)));
        }
        QCOMPARE(seen.size(), possible.size()); // every row comes up
        QCOMPARE(CurrentStation.nr, qint16(4));
    }

    void randomNumbers()
    {
        QCOMPARE(Zufallszahl(3, 3), 3);
        QSet<int> seen;
        for (int i = 0; i < 200; ++i) {
            const int n = Zufallszahl(1, 2);
            QVERIFY(n == 1 || n == 2);
            seen.insert(n);
        }
        QCOMPARE(seen.size(), 2);
    }

    void hoverPanelFollowsTheRows()
    {
        start({u"UPDATE liste SET Bitrate = 'k.A.' WHERE nr = 5"_s});
        const frmBilder &store = frmBilder::instance();
        auto panelText = [this] {
            return QStringList{label(u"lblSendername")->text(), label(u"lblBitrateX")->text(),
                               label(u"lblGenreX")->text(), label(u"lblBeschreibungX")->text()}
                .join(u'|');
        };
        QVERIFY(!panel()->isVisible());
        // The skin's shape leaves out part of the panel's place.
        const QRegion skinShape = window().mask();
        QVERIFY(!skinShape.isEmpty());
        const QRect inside = shape()->geometry().adjusted(10, 10, -10, -10);
        QVERIFY(skinShape.intersected(inside) != QRegion(inside));

        moveTo(viewport(), rowPoint(3));
        QVERIFY(panel()->isVisible());
        QVERIFY(shape()->isVisible());
        QCOMPARE(window().mask().intersected(inside), QRegion(inside));
        QCOMPARE(panelText(), u"rock antenne|96 kbps|Rock|"_s);
        QCOMPARE(hoverKey(), u"rock antenne"_s);
        QCOMPARE(imageOf(label(u"imgFavoritX")->pixmap()), imageOf(store.imgNo()));
        QCOMPARE(imageOf(label(u"imgLandX")->pixmap()), imageOf(countryFlag(*findCountryRow(u"GER"))));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(list()));

        moveTo(viewport(), rowPoint(5));
        QCOMPARE(panelText(), u"Zürich Jazz|0 kbps|Jazz|Swing  und Blues"_s);
        QCOMPARE(imageOf(label(u"imgLandX")->pixmap()), imageOf(countryFlag(*findCountryRow(u"SUI"))));
        moveTo(viewport(), rowPoint(4));
        QCOMPARE(panelText(), u"Radio 'Eins'|127 kbps|Rock and Roll|Rock's best"_s);
        QCOMPARE(imageOf(label(u"imgFavoritX")->pixmap()), imageOf(store.imgYes()));

        // The empty part of the list hides it; a row shows it again.
        moveTo(viewport(), belowTheRows());
        QVERIFY(!panel()->isVisible());
        QVERIFY(!shape()->isVisible());
        QCOMPARE(hoverKey(), QString());
        QCOMPARE(window().mask(), skinShape);
        moveTo(viewport(), rowPoint(4));
        QVERIFY(panel()->isVisible());

        // Leaving over the window's face hides it and keeps the key: the
        // same row does not show it again, another row does.
        moveTo(&window(), windowSurface());
        QVERIFY(!panel()->isVisible());
        QCOMPARE(hoverKey(), u"Radio 'Eins'"_s);
        QCOMPARE(window().mask(), skinShape);
        moveTo(viewport(), rowPoint(4));
        QVERIFY(!panel()->isVisible());
        moveTo(viewport(), rowPoint(1));
        QVERIFY(panel()->isVisible());
        QCOMPARE(label(u"lblSendername")->text(), u"Ärger FM"_s);
    }

    // Names, genres and comments show in the list, its tooltip, the hover
    // panel and the favourite's popup as typed, cut to a length the window
    // can lay out; the row and the panel's key keep them whole.
    void stationTextsShowAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString markup = u"<img src=\"file:///tmp/x.png\"><b>x</b>"_s;
        QTest::newRow("markup") << markup << markup;
        // The character of two units across the cut is left out whole.
        const QString head = QString(999, u'a');
        QTest::newRow("long") << QString(head + u"\U0001F600"_s + QString(40000, u'b'))
                              << QString(head + u'\u2026');
    }

    void stationTextsShowAsTyped()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        const auto asRichTip = [](const QString &tip) { return tip.startsWith(u"<qt>") && tip.endsWith(u"</qt>"); };
        start({u"UPDATE liste SET SenderName = '%1', Genre = '%1', beschreibung = '%1' WHERE nr = 3"_s.arg(
            QString(text).replace(u"'"_s, u"''"_s))});
        const StationListModel *model = stationList()->model();
        const int row = model->findStation(3);
        // The list reads the start of a name, more than it shows.
        QVERIFY(text.startsWith(model->row(row).senderName));
        const QModelIndex name = model->index(row, StationListModel::NameColumn);
        QCOMPARE(name.data().toString(), shown);
        const QString rowTip = name.data(Qt::ToolTipRole).toString();
        QCOMPARE(testsupport::toolTipAsShown(rowTip), shown);
        QVERIFY(asRichTip(rowTip));

        moveTo(viewport(), rowPoint(3));
        QVERIFY(panel()->isVisible());
        QCOMPARE(hoverKey(), text);
        QCOMPARE(testsupport::toolTipAsShown(list()->toolTip()), shown);
        QVERIFY(asRichTip(list()->toolTip()));
        for (const auto field : {u"lblSendername", u"lblGenreX", u"lblBeschreibungX"})
            QCOMPARE(label(field)->textFormat(), Qt::PlainText);
        QCOMPARE(label(u"lblGenreX")->text(), shown);
        QCOMPARE(label(u"lblBeschreibungX")->text(), shown);
        // A name wider than its centred label shows its start and ends in
        // "…", as in the list.
        const QLabel *nameLabel = label(u"lblSendername");
        const QString panelName = nameLabel->text();
        QVERIFY2(panelName == shown || (panelName.endsWith(u'\u2026') && shown.startsWith(panelName.chopped(1))),
                 qPrintable(panelName.left(60)));
        QVERIFY(nameLabel->fontMetrics().horizontalAdvance(panelName) <= nameLabel->contentsRect().width());

        // The favourite button's popup quotes the name as the list shows it.
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, rowPoint(3));
        QCOMPARE(clickFavourite().text, QString(u"Radiosender \""_s + shown + u"\" zu Favoriten hinzugef\u00fcgt"_s));
    }

    // Two names alike in all the list reads of them: the panel's key is
    // each row's whole name, and moving from one to the other changes it.
    void hoverKeyIsTheWholeNameOfRowsAlikeInTheirStart()
    {
        const QString common = u"Welle "_s + QString(1500, u'x');
        start({u"UPDATE liste SET SenderName = '%1 eins' WHERE nr = 3"_s.arg(common),
               u"UPDATE liste SET SenderName = '%1 zwei' WHERE nr = 5"_s.arg(common)});
        const StationListModel *model = stationList()->model();
        QCOMPARE(model->text(model->findStation(3), StationListModel::NameColumn),
                 model->text(model->findStation(5), StationListModel::NameColumn));
        const QString one = common + u" eins"_s;
        const QString two = common + u" zwei"_s;
        for (const auto &[nr, name] : {std::pair{3, one}, std::pair{5, two}, std::pair{3, one}}) {
            moveTo(viewport(), rowPoint(nr));
            QVERIFY(panel()->isVisible());
            QCOMPARE(hoverKey(), name);
        }
    }

    void hoverPanelKeepsTheFlagOfAnUnknownCountry()
    {
        start();
        pick(u"cboFiltern", u"Favoriten"_s); // 6 (country "?"), 2, 4
        moveTo(viewport(), rowPoint(4));
        QCOMPARE(imageOf(label(u"imgLandX")->pixmap()), imageOf(countryFlag(*findCountryRow(u"AUT"))));
        moveTo(viewport(), rowPoint(6));
        QCOMPARE(label(u"lblSendername")->text(), QString());
        QCOMPARE(label(u"lblBitrateX")->text(), u"160 kbps"_s);
        QCOMPARE(imageOf(label(u"imgLandX")->pixmap()), imageOf(countryFlag(*findCountryRow(u"AUT"))));
        // A row without a name has the empty key: no panel for it.
        QVERIFY(!panel()->isVisible());
    }

    void hoverOverAnEmptyListOrBesideTheMemoList()
    {
        start();
        auto *search = window().ctl<sevText>(u"txtSuche");
        QTest::mouseClick(search->lineEdit(), Qt::LeftButton);
        moveTo(viewport(), rowPoint(1));
        QVERIFY(panel()->isVisible());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(list())); // from the search box

        // While the memo list is open, the list leaves focus and panel alone.
        QWidget memo;
        memo.setObjectName(u"frmMerkzettel"_s);
        QTest::mouseClick(search->lineEdit(), Qt::LeftButton);
        moveTo(viewport(), rowPoint(2));
        QCOMPARE(label(u"lblSendername")->text(), u"Ärger FM"_s);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(search->lineEdit()));
        memo.setObjectName(QString());

        pick(u"cboGenre", u"Tango"_s);
        moveTo(viewport(), QPoint(20, 5));
        QVERIFY(!panel()->isVisible());
        QCOMPARE(hoverKey(), QString());
    }

    void favourite_data()
    {
        QTest::addColumn<int>("nr");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("popup");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("favorit");
        const QString asked = u"Dieser Radiosender ist bereits als Favorit gespeichert.\n"
                              u"Soll der Status Favorit entfernt werden?"_s;
        QTest::newRow("marked at once") << 1 << int(shell::MessageResult::Yes) << QString()
                                        << u"Radiosender \"\u00c4rger FM\" zu Favoriten hinzugef\u00fcgt"_s << u"1"_s
                                        << true;
        QTest::newRow("removed after Yes") << 2 << int(shell::MessageResult::Yes) << asked
                                           << u"Radiosender \"Bayern 3\" als Favorit gel\u00f6scht"_s << u"0"_s
                                           << false;
        QTest::newRow("kept after No") << 2 << int(shell::MessageResult::No) << asked
                                       << u"\nDiesen Radiosender als Favorit belassen"_s << u"1"_s << true;
        QTest::newRow("an own station alike") << 4 << int(shell::MessageResult::Yes) << asked
                                              << u"Radiosender \"Radio 'Eins'\" als Favorit gel\u00f6scht"_s << u"0"_s
                                              << false;
    }

    void favourite()
    {
        QFETCH(int, nr);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(QString, popup);
        QFETCH(QString, stored);
        QFETCH(bool, favorit);
        start();
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, rowPoint(nr));
        QCOMPARE(CurrentStation.nr, qint16(nr));
        m_answer = shell::MessageResult(answer);

        const Popup seen = clickFavourite();
        if (question.isEmpty()) {
            QVERIFY(m_shown.isEmpty());
        } else {
            QCOMPARE(m_shown.size(), 1);
            QCOMPARE(m_shown[0].text, question);
            QCOMPARE(m_shown[0].title, u"Hinweis!"_s);
            QCOMPARE(m_shown[0].icon, shell::MessageIcon::Question);
            QCOMPARE(m_shown[0].buttons, shell::MessageButtons::YesNo);
        }
        QCOMPARE(seen.text, popup);
        QVERIFY(seen.modalOverMainWindow);
        QCOMPARE(storedFavorit(nr), stored);
        QCOMPARE(CurrentStation.Favorit, favorit);
        // The list and its hover panel show the old mark until the list is
        // next rebuilt.
        moveTo(viewport(), rowPoint(nr));
        const bool before = nr != 1;
        QCOMPARE(imageOf(label(u"imgFavoritX")->pixmap()),
                 imageOf(before ? frmBilder::instance().imgYes() : frmBilder::instance().imgNo()));
    }

    void favouriteOfARowThatCannotBeWrittenKeepsItsMark_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("database held by another action") << true;
        QTest::newRow("no row of that number") << false;
    }

    void favouriteOfARowThatCannotBeWrittenKeepsItsMark()
    {
        QFETCH(bool, held);
        start();
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, rowPoint(1));
        DatabaseAction update(DatabaseWay::Write);
        if (held)
            QVERIFY(update.open());
        else
            CurrentStation.nr = 999;
        const Popup seen = clickFavourite();
        QCOMPARE(seen.text, QString()); // no confirmation of what did not happen
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(m_shown[0].title, u"Fehler!"_s);
        QCOMPARE(CurrentStation.Favorit, false);
        QVERIFY(update.close());
        QCOMPARE(storedFavorit(1), u"0"_s);
    }
};

QTEST_MAIN(TestBrowserList)
#include "tst_browserlist.moc"
