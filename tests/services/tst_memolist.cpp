// The memo list on the real main window of the running program: the right
// click on the title label, the memo window's buttons, its close that
// writes the table, and the mailing service on the loopback site.

#include "servicesfixture.h"

#include "platform/controls/mybutton.h"
#include "platform/net/httpget.h"
#include "platform/shell/settingsstore.h"
#include "engine/database.h"
#include "player/frmnetradio.h"
#include "app/startup.h"
#include "services/frmmerkzettel.h"
#include "services/memolist.h"
#include "tests/support/website.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tonvista;
using namespace servicesfixture;
using tonvista::testsupport::Website;

namespace {

// The label's text as the program starts; a right click on it must store nothing.
const QString StartHint = u"Die Wiedergabe durch Klick auf den Button \"Wiedergabe\" starten"_s;

// The table's titles in stored order; the moment of remembering is
// replaced by "T" when it has the entry's form.
QStringList storedTitles()
{
    // Rows are read in _rowid_ order, which is the order storeTitles inserted them.
    db::Database db;
    db::Recordset rs;
    // If the table can't be read, a single marker entry is returned rather than an empty list, so
    // that rows expecting nothing stored still fail.
    if (!db.open(cataloguePath(), db::Sharing::Shared, db::Access::ReadOnly)
        || !rs.open(db, u"SELECT titel FROM merkzettel ORDER BY _rowid_"_s, db::RecordsetKind::Snapshot))
        return {u"<cannot read>"_s};
    // The prefix has the form dd.dd.dddd dd:dd:dd followed by " # ". Replacing it with "T # "
    // keeps the expectations independent of the clock.
    static const QRegularExpression moment(u"^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d # "_s);
    QStringList out;
    for (; !rs.isEof(); (void)rs.moveNext()) {
        // A NULL title shows as "<null>".
        QString title = rs.textOf(0).value_or(u"<null>"_s);
        out << title.replace(moment, u"T # "_s);
    }
    return out;
}

// Replaces the whole table. Rows get rowids in list order, so storedTitles returns them in the
// same order.
void storeTitles(const QStringList &titles)
{
    db::Database db;
    QVERIFY(db.open(cataloguePath(), db::Sharing::Exclusive, db::Access::Writable));
    QVERIFY(db.execute(u"DELETE FROM merkzettel"_s));
    for (const QString &title : titles)
        QVERIFY(db.execute(u"INSERT INTO merkzettel (titel) VALUES (?)"_s, {title}));
    QVERIFY(db.close());
}

QStringList listed(const frmMerkzettel &memo)
{
    return memo.entries();
}

QString marked(const frmMerkzettel &memo)
{
    const auto *list = memo.ctl<QListWidget>(u"lstMerkzettel");
    // Returns an empty string when the list has no current item or that item isn't selected;
    // deleteAndClose expects this for an emptied list.
    const QListWidgetItem *item = list->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

// Which of the five action buttons are enabled, in their order.
QString actions(const frmMerkzettel &memo)
{
    QString out;
    // One digit per button in this order, '1' when enabled; "11111" means all on and "00000" all
    // off.
    for (const char16_t *name : {u"btnMLoeschen", u"btnALoeschen", u"btnCopy", u"cmdDrucken", u"btnSendMail"})
        out += memo.ctl<MyButton>(QStringView(name))->isEnabled() ? u'1' : u'0';
    return out;
}

void click(const frmMerkzettel &memo, QStringView button)
{
    QTest::mouseClick(memo.ctl<MyButton>(button), Qt::LeftButton);
}

} // namespace

class tst_MemoList final : public QObject
{
    Q_OBJECT

private:
    Website m_site;
    // Each test builds a fresh program; cleanup destroys it again.
    std::unique_ptr<MainProgram> m_program;

    frmNetRadio &window() const { return m_program->window(); }
    QLabel *lblSong() const { return window().ctl<QLabel>(u"lblSong"); }

    void start()
    {
        m_program = std::make_unique<MainProgram>();
        QCOMPARE(m_program->InitMainWindow(), MainProgram::Outcome::Running);
        window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        // The fixed position makes the centred window positions checked later exact numbers.
        window().move(100, 50);
        // The checks at start are another test's.
        window().ctl<QTimer>(u"Timer3")->stop();
        // tmrUpdate is stopped as well, so that no version check fires during these tests.
        window().ctl<QTimer>(u"tmrUpdate")->stop();
    }

    // The title as the playback engine shows it, then a click on it. The
    // main window stands at 100, 50.
    void clickTitle(const QString &title, Qt::MouseButton button = Qt::RightButton)
    {
        // Setting the text first stands for the playback engine showing a title; the click then
        // goes to the label's centre.
        lblSong()->setText(title);
        QTest::mouseClick(lblSong(), button);
    }

    // The memo window a right click opens, shown and active.
    frmMerkzettel *openedMemo()
    {
        // loaded() gives the open memo window or null. Only the wait for activation is done here;
        // its result is ignored and the callers' checks decide.
        frmMerkzettel *memo = frmMerkzettel::loaded();
        if (memo)
            (void)QTest::qWaitFor([memo] { return memo->isActiveWindow(); });
        return memo;
    }

    QList<testsupport::Request> mailRequests() const { return m_site.requestsTo(Website::MailPath); }

private Q_SLOTS:
    void initTestCase()
    {
        MessageLog::answerUnexpected();
        // Proxy variables are cleared so that requests to the loopback site go to it directly.
        for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
        net::setTimeouts({2s, 2s, 5s});
        QVERIFY(m_site.start());
        // The program's service host is pointed at the loopback site.
        m_site.useForProgram();
    }

    void init()
    {
        // The send rows and slowService replace the mail answer, so every test starts from the
        // plain "OK" answer.
        m_site.setMailAnswer("HTTP/1.0 200 OK", "OK");
        makeWorkingCatalogue();
    }

    void cleanup()
    {
        // Deferred deletions are flushed so that a memo window closed with deleteLater is really
        // gone before the check that none survives into the next test.
        m_program.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(frmMerkzettel::loaded(), nullptr);
    }

    // What a click on the title stores: only a right click on a title of
    // more than three characters, never the label's start hint.
    void rememberTitle_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("button");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("a title") << u"Artist - Song"_s << int(Qt::RightButton)
                                 << QStringList{u"T # Artist - Song"_s};
        // Surrounding spaces are trimmed before storing and before the length test.
        QTest::newRow("spaces around it") << u"  Artist - Song  "_s << int(Qt::RightButton)
                                          << QStringList{u"T # Artist - Song"_s};
        QTest::newRow("four characters") << u"ABCD"_s << int(Qt::RightButton) << QStringList{u"T # ABCD"_s};
        QTest::newRow("three characters") << u"ABC"_s << int(Qt::RightButton) << QStringList();
        // "  ABC  " trims to three characters, which is still too short.
        QTest::newRow("three and spaces") << u"  ABC  "_s << int(Qt::RightButton) << QStringList();
        QTest::newRow("left click") << u"Artist - Song"_s << int(Qt::LeftButton) << QStringList();
        QTest::newRow("the start hint") << StartHint << int(Qt::RightButton) << QStringList();
    }
    void rememberTitle()
    {
        QFETCH(QString, label);
        QFETCH(int, button);
        QFETCH(QStringList, stored);
        start();
        // For the start hint the label keeps the text the program gave it, and only the click is
        // sent.
        if (label != StartHint)
            clickTitle(label, Qt::MouseButton(button));
        else
            QTest::mouseClick(lblSong(), Qt::RightButton); // as the program starts
        QCOMPARE(storedTitles(), stored);
        frmMerkzettel *memo = openedMemo();
        // The window opens exactly when a title was stored.
        QCOMPARE(memo != nullptr, !stored.isEmpty());
        if (!memo)
            return;
        // Modeless and without owner, centred over the main window.
        QVERIFY(!memo->isModal());
        QCOMPARE(memo->parentWidget(), nullptr);
        // 100 + 762 / 2 - 674 / 2 and 50 + 665 / 2 - 217 / 2.
        QCOMPARE(memo->pos(), QPoint(144, 274));
        QCOMPARE(listed(*memo).size(), 1);
        QVERIFY(QRegularExpression(u"^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d # "_s)
                    .match(listed(*memo).first())
                    .hasMatch());
        // The new entry is marked, and every button is on.
        QCOMPARE(marked(*memo), listed(*memo).first());
        QCOMPARE(actions(*memo), u"11111"_s);
    }

    // A title remembered while the window is open joins its list at once
    // and survives the window's close.
    void rememberWhileOpen()
    {
        storeTitles({u"01.01.2025 10:00:00 # Erster"_s});
        start();
        clickTitle(u"Zweiter Titel"_s);
        frmMerkzettel *memo = openedMemo();
        QVERIFY(memo);
        QCOMPARE(listed(*memo).size(), 2);
        clickTitle(u"Dritter Titel"_s);
        // A second right click reuses the open window instead of opening another.
        QCOMPARE(frmMerkzettel::loaded(), memo);
        QCOMPARE(listed(*memo).size(), 3);
        QVERIFY(listed(*memo).last().endsWith(u" # Dritter Titel"_s));
        memo->close();
        // Nothing is written before the close; the close writes all three entries in the window's
        // order.
        QCOMPARE(storedTitles(), (QStringList{u"T # Erster"_s, u"T # Zweiter Titel"_s, u"T # Dritter Titel"_s}));
    }

    // Even a window whose list was emptied gets its buttons back.
    void rememberIntoAnEmptiedWindow()
    {
        start();
        clickTitle(u"Erster Titel"_s);
        frmMerkzettel *memo = openedMemo();
        QVERIFY(memo);
        click(*memo, u"btnALoeschen");
        // Deleting all entries turns every button off, and a new title turns them back on.
        QCOMPARE(actions(*memo), u"00000"_s);
        clickTitle(u"Zweiter Titel"_s);
        QCOMPARE(actions(*memo), u"11111"_s);
        memo->close();
        QCOMPARE(storedTitles(), QStringList{u"T # Zweiter Titel"_s});
    }

    // The buttons on a list read from the table; the close writes the list
    // back, whatever was deleted.
    void deleteAndClose_data()
    {
        QTest::addColumn<QStringList>("clicks");  // buttons, or "row N" to mark row N
        QTest::addColumn<QStringList>("listed");  // the list afterwards
        QTest::addColumn<QString>("marked");
        QTest::addColumn<QString>("actions");
        const QString a = u"01.01.2025 10:00:00 # A-Titel"_s;
        const QString b = u"02.01.2025 11:00:00 # B-Titel"_s;
        const QString c = u"03.01.2025 12:00:00 # C-Titel"_s;
        // With nothing clicked the first row is marked. Deleting a row marks the one that takes
        // its place, or the previous row when the last row goes, as the middle and last rows show.
        QTest::newRow("delete the first") << QStringList{u"btnMLoeschen"_s} << QStringList{b, c} << b << u"11111"_s;
        QTest::newRow("delete the middle") << QStringList{u"row 1"_s, u"btnMLoeschen"_s} << QStringList{a, c} << c
                                           << u"11111"_s;
        QTest::newRow("delete the last") << QStringList{u"row 2"_s, u"btnMLoeschen"_s} << QStringList{a, b} << b
                                         << u"11111"_s;
        QTest::newRow("delete all three one by one")
            << QStringList{u"btnMLoeschen"_s, u"btnMLoeschen"_s, u"btnMLoeschen"_s} << QStringList() << QString()
            << u"00000"_s;
        QTest::newRow("Alle L\u00f6schen") << QStringList{u"btnALoeschen"_s} << QStringList() << QString()
                                           << u"00000"_s;
        QTest::newRow("nothing") << QStringList() << QStringList{a, b, c} << a << u"11111"_s;
    }
    void deleteAndClose()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, listed);
        QFETCH(QString, marked);
        QFETCH(QString, actions);
        storeTitles({u"01.01.2025 10:00:00 # A-Titel"_s, u"02.01.2025 11:00:00 # B-Titel"_s,
                     u"03.01.2025 12:00:00 # C-Titel"_s});
        start();
        const bool ran = withModal<frmMerkzettel>(
            [&] { QTest::mouseClick(window().ctl<MyButton>(u"btnMekzettel"), Qt::LeftButton); },
            [&](frmMerkzettel &memo) {
                // Opened by the main window's button, the memo window is modal and owned by the
                // main window, unlike the modeless, ownerless window a right click opens.
                QVERIFY(memo.isModal());
                QCOMPARE(memo.parentWidget(), &window());
                QCOMPARE(memo.windowTitle(), u" Merkzettel"_s);
                auto *list = memo.ctl<QListWidget>(u"lstMerkzettel");
                for (const QString &step : std::as_const(clicks)) {
                    if (step.startsWith(u"row "_s))
                        list->setCurrentRow(step.mid(4).toInt());
                    else
                        click(memo, step);
                }
                // The global qualifier reaches the helper functions that the fetched variables of
                // the same names hide.
                QCOMPARE(::listed(memo), listed);
                QCOMPARE(::marked(memo), marked);
                QCOMPARE(::actions(memo), actions);
                // The table changes only at the close.
                QCOMPARE(storedTitles().size(), 3);
                memo.close();
            });
        // ran is checked after the callback, so a window that never came up fails the test.
        QVERIFY(ran);
        QStringList expected;
        // The entry is taken by value so that replace leaves the fetched list alone. The 19
        // characters are the time stamp dd.dd.dddd dd:dd:dd: 2+1+2+1+4+1+2+1+2+1+2.
        for (QString entry : listed)
            expected << entry.replace(QRegularExpression(u"^.{19} # "_s), u"T # "_s);
        QCOMPARE(storedTitles(), expected);
    }

    // The copy takes the marked entry's title: up to its next " # ".
    void copyTitle_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("copied");
        QTest::newRow("plain") << u"07.03.2024 18:05:09 # Artist - Song"_s << u"Artist - Song"_s;
        // Only the text up to the next " # " is copied, so "Band # Live # 2024" gives "Band".
        QTest::newRow("a title with \" # \"") << u"07.03.2024 18:05:09 # Band # Live # 2024"_s << u"Band"_s;
        // An entry without " # " replaces the clipboard with an empty text.
        QTest::newRow("no title") << u"kein Eintrag"_s << QString();
    }
    void copyTitle()
    {
        QFETCH(QString, entry);
        QFETCH(QString, copied);
        storeTitles({entry});
        start();
        // The clipboard is filled beforehand, so a copy that leaves it untouched would show as
        // "vorher".
        QGuiApplication::clipboard()->setText(u"vorher"_s);
        QVERIFY(withModal<frmMerkzettel>(
            [&] { QTest::mouseClick(window().ctl<MyButton>(u"btnMekzettel"), Qt::LeftButton); },
            [&](frmMerkzettel &memo) { click(memo, u"btnCopy"); }));
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    }

    // An entry longer than a row can lay out shows cut; the copy and the
    // table keep it whole.
    void longEntryStaysWhole()
    {
        // The title holds markup and 5000 characters, far longer than a row can show.
        const QString title = u"<b>Artist</b> - "_s + QString(5000, u's');
        const QString entry = u"07.03.2024 18:05:09 # "_s + title;
        storeTitles({entry});
        start();
        QGuiApplication::clipboard()->setText(u"vorher"_s);
        QString shown;
        QVERIFY(withModal<frmMerkzettel>(
            [&] { QTest::mouseClick(window().ctl<MyButton>(u"btnMekzettel"), Qt::LeftButton); },
            [&](frmMerkzettel &memo) {
                shown = marked(memo);
                click(memo, u"btnCopy");
            }));
        // The row shows the first 1000 characters of the entry followed by an ellipsis, and the
        // markup stays literal text.
        QCOMPARE(shown, QString(entry.left(1000) + u'\u2026'));
        QCOMPARE(QGuiApplication::clipboard()->text(), title);
        QCOMPARE(storedTitles(), QStringList{u"T # "_s + title});
    }

    // The address box offers the stored address; Null gives an empty box.
    void addressBox_data()
    {
        QTest::addColumn<QVariant>("extra2");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Null") << QVariant() << QString();
        QTest::newRow("stored") << QVariant(u"hoerer@example.de"_s) << u"hoerer@example.de"_s;
    }
    void addressBox()
    {
        QFETCH(QVariant, extra2);
        QFETCH(QString, shown);
        // The address comes from the extra2 setting; a Null value gives an empty box.
        makeWorkingCatalogue({{u"extra2"_s, extra2}});
        start();
        QVERIFY(withModal<frmMerkzettel>(
            [&] { QTest::mouseClick(window().ctl<MyButton>(u"btnMekzettel"), Qt::LeftButton); },
            [&](frmMerkzettel &memo) { QCOMPARE(memo.ctl<QLineEdit>(u"txtMail")->text(), shown); }));
    }

    // Sending: the checks before, the POST as the service saw it, the
    // service's answer, and the address kept after a successful send.
    void send_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("posted");
        // The entries hold &, + and % and a non-ASCII letter to exercise the form encoding of the
        // post.
        const QStringList two = {u"07.03.2024 18:05:09 # A & B + C 100%"_s, u"08.03.2024 09:00:00 # \u00c4rger"_s};
        const QString sent = u"Merkzettel erfolgreich gesendet"_s;
        const QString failed = u"Merkzettel konnte nicht gesendet werden!"_s;
        QTest::newRow("sent") << two << u"hoerer@example.de"_s << QByteArray("HTTP/1.0 200 OK")
                              << QByteArray("OK") << sent << u"E-Mail versendet"_s << true;
        // Only the exact body "OK" counts as sent: lowercase "ok", a trailing line feed, or status
        // 500 with "OK" are each reported as failed.
        QTest::newRow("answer ok") << two << u"hoerer@example.de"_s << QByteArray("HTTP/1.0 200 OK")
                                   << QByteArray("ok") << failed << u"Fehler!"_s << true;
        QTest::newRow("answer OK and a line feed") << two << u"hoerer@example.de"_s
                                                   << QByteArray("HTTP/1.0 200 OK") << QByteArray("OK\n") << failed
                                                   << u"Fehler!"_s << true;
        QTest::newRow("status 500") << two << u"hoerer@example.de"_s
                                    << QByteArray("HTTP/1.0 500 Internal Server Error") << QByteArray("OK")
                                    << failed << u"Fehler!"_s << true;
        // The address is checked before any post, so an empty address or one with a blank sends
        // nothing.
        QTest::newRow("no address") << two << QString() << QByteArray() << QByteArray()
                                    << u"Gebe bitte eine g\u00fcltige E-Mail-Adresse ein!"_s << u"Fehler!"_s << false;
        QTest::newRow("address with a blank") << two << u"hoe rer@example.de"_s << QByteArray() << QByteArray()
                                              << u"Gebe bitte eine g\u00fcltige E-Mail-Adresse ein!"_s
                                              << u"Fehler!"_s << false;
        QTest::newRow("empty list") << QStringList() << u"hoerer@example.de"_s << QByteArray() << QByteArray()
                                    << u"Dein Merkzettel enth\u00e4lt leider keinen Eintrag."_s << u"Fehler!"_s
                                    << false;
    }
    void send()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, address);
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QFETCH(bool, posted);
        // Rows without a status post nothing, and the answer from init stays in place.
        if (!status.isEmpty())
            m_site.setMailAnswer(status, answer);
        storeTitles(entries);
        start();
        // The site keeps requests across tests, so only the difference from this count is checked.
        const qsizetype before = mailRequests().size();
        MessageLog log;
        QVERIFY(withModal<frmMerkzettel>(
            [&] { QTest::mouseClick(window().ctl<MyButton>(u"btnMekzettel"), Qt::LeftButton); },
            [&](frmMerkzettel &memo) {
                memo.ctl<QLineEdit>(u"txtMail")->setText(address);
                // The buttons of an empty list are off; the send itself still checks.
                if (entries.isEmpty())
                    QMetaObject::invokeMethod(memo.ctl<MyButton>(u"btnSendMail"), "clicked");
                else
                    click(memo, u"btnSendMail");
                // The post runs off the window thread; its answer comes later.
                QTRY_VERIFY_WITH_TIMEOUT(!log.texts().isEmpty(), 10000);
            }));
        QCOMPARE(log.texts(), QStringList{message});
        QCOMPARE(log.shown().first().title, title);
        QCOMPARE(mailRequests().size() - before, posted ? 1 : 0);
        if (posted) {
            const testsupport::Request request = mailRequests().last();
            QCOMPARE(request.method, QByteArray("POST"));
            QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
            // The body starts with the access code and the address. In the expected text the '&'
            // is left out of the list text, '+' becomes %2B, '%' becomes %25, and each entry ends
            // in %0A.
            QCOMPARE(request.body,
                     QByteArray("sZugang=Maglu73&sMail=hoerer%40example%2Ede&sAnfrage="
                                "07%2E03%2E2024%2018%3A05%3A09%20%23%20A%20%20B%20%2B%20C%20100%25%0A"
                                "08%2E03%2E2024%2009%3A00%3A00%20%23%20%C3%84rger%0A"));
        }
        const bool kept = message == u"Merkzettel erfolgreich gesendet"_s;
        // The address is stored in extra2 only after a successful send; otherwise it stays Null,
        // which reads as "<null>".
        QCOMPARE(settingsField(cataloguePath(), u"extra2"_s), kept ? address : u"<null>"_s);
    }

    // A service that takes its time before it answers: the mail it sent
    // after the stall limit is reported sent, so nobody sends it twice;
    // one that never answers is given up at the deadline. The late answer
    // comes 6 s after the stall limit and 6 s before the deadline.
    void slowService_data()
    {
        QTest::addColumn<testsupport::Response>("answer");
        QTest::addColumn<QString>("message");
        // The site waits 8 s and then answers OK, past the 2 s stall limit and before the 14 s
        // deadline.
        QTest::newRow("answers late") << testsupport::Response(QByteArray()).pause(8000).raw(
            "HTTP/1.0 200 OK\r\nContent-Type:text/plain\r\n\r\nOK")
                                      << u"Merkzettel erfolgreich gesendet"_s;
        // hold keeps the connection open without ever answering, so only the deadline ends the
        // post.
        QTest::newRow("never answers") << testsupport::Response(QByteArray()).hold()
                                       << u"Merkzettel konnte nicht gesendet werden!"_s;
    }
    void slowService()
    {
        QFETCH(testsupport::Response, answer);
        QFETCH(QString, message);
        m_site.serve(Website::MailPath, answer);
        // The second value is the stall limit and the third the deadline, as the late answer's
        // timing shows: 8 s is 6 s after 2 s and 6 s before 14 s.
        net::setTimeouts({2s, 2s, 14s});
        storeTitles({u"01.01.2025 10:00:00 # A-Titel"_s});
        start();
        const qsizetype before = mailRequests().size();
        MessageLog log;
        QVERIFY(withModal<frmMerkzettel>(
            [&] { QTest::mouseClick(window().ctl<MyButton>(u"btnMekzettel"), Qt::LeftButton); },
            [&](frmMerkzettel &memo) {
                memo.ctl<QLineEdit>(u"txtMail")->setText(u"hoerer@example.de"_s);
                click(memo, u"btnSendMail");
                // Sixty seconds leave room beyond the 14 s deadline.
                QTRY_VERIFY_WITH_TIMEOUT(!log.texts().isEmpty(), 60000);
            }));
        // The short limits are restored before the comparisons, because a failing check returns at
        // once.
        net::setTimeouts({2s, 2s, 5s});
        QCOMPARE(log.texts(), QStringList{message});
        QCOMPARE(mailRequests().size() - before, 1);
    }

    // The access code is a setting.
    void accessCodeSetting()
    {
        shell::SaveSetting(u"Web"_s, u"MailAccessCode"_s, u"Abc1234"_s);
        // SendMemoList returns only after the post, so the site has the request when the check
        // below reads it.
        QVERIFY(SendMemoList(u"a@b.de"_s, u"x\n"_s));
        // The setting is restored before the check, so a failure leaves the next tests with the
        // usual code.
        shell::SaveSetting(u"Web"_s, u"MailAccessCode"_s, u"Maglu73"_s);
        QVERIFY(mailRequests().last().body.startsWith("sZugang=Abc1234&"));
    }

    // While the post runs the windows take no input; the main window's
    // close ends it without a message, and the memo window still writes
    // its list.
    void mailingTakesNoInputButTheClose()
    {
        // Limits of 60 s keep the held post running for the whole test.
        net::setTimeouts({2s, 60s, 60s});
        m_site.serve(Website::MailPath, testsupport::Response().hold());
        storeTitles({u"01.01.2025 10:00:00 # A-Titel"_s});
        start();
        clickTitle(u"Neuer Titel"_s);
        frmMerkzettel *memo = openedMemo();
        QVERIFY(memo);
        auto *mail = memo->ctl<QLineEdit>(u"txtMail");
        mail->setText(u"hoerer@example.de"_s);
        const qsizetype before = mailRequests().size();
        MessageLog log;
        click(*memo, u"btnSendMail");
        // Waiting until the site has seen the post ensures the send is running before the input is
        // tried.
        QTRY_COMPARE(mailRequests().size(), before + 1);
        mail->setFocus();
        QTest::keyClicks(mail, u"xyz"_s);
        click(*memo, u"btnALoeschen");
        // The typed keys and the delete-all click were ignored while the post ran: the address is
        // unchanged and both entries remain.
        QCOMPARE(mail->text(), u"hoerer@example.de"_s);
        QCOMPARE(memo->entries().size(), 2);
        // Command2 is the main window's close button.
        QTest::mouseClick(window().ctl<MyButton>(u"Command2"), Qt::LeftButton);
        net::setTimeouts({2s, 2s, 5s});
        QVERIFY(!window().isVisible());
        QCOMPARE(frmMerkzettel::loaded(), nullptr);
        QCOMPARE(log.texts(), QStringList());
        // The stored list holds the earlier entry and the title remembered in this test.
        QCOMPARE(storedTitles(), (QStringList{u"T # A-Titel"_s, u"T # Neuer Titel"_s}));
        // The held answer is replaced by the plain answer again, as init also does.
        m_site.setMailAnswer("HTTP/1.0 200 OK", "OK");
    }

    // The main window's unload closes the memo window, which writes its list.
    void shutDownWritesTheTable()
    {
        storeTitles({u"01.01.2025 10:00:00 # A-Titel"_s, u"02.01.2025 11:00:00 # B-Titel"_s});
        start();
        clickTitle(u"Neuer Titel"_s);
        frmMerkzettel *memo = openedMemo();
        QVERIFY(memo);
        // With nothing else marked, the first entry, A-Titel, is the one deleted.
        click(*memo, u"btnMLoeschen");
        window().close();
        QCOMPARE(frmMerkzettel::loaded(), nullptr);
        // Closing the main window also closes the memo window, which writes B-Titel and the new
        // title.
        QCOMPARE(storedTitles(), (QStringList{u"T # B-Titel"_s, u"T # Neuer Titel"_s}));
    }
};

QTEST_MAIN(tst_MemoList)
#include "tst_memolist.moc"
