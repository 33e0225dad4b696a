// The database layer on real files: open modes and their conflicts, fields
// by name with Null, writes, the LIKE of the program and the German order.

#include "catalogueFixture.h"
#include "platform/db/textcompare.h"

#include <QFile>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace tonvista::db;

// Tests Database, Recordset, likeMatch, LikePattern and germanCompare against a catalogue file
// that init rebuilds in a temporary directory before each test. Each test opens its own Database
// connections on that file, sometimes two at once to check how the sharing modes combine. Rows are
// read back through the names helper, which opens a Snapshot Recordset and collects the SenderName
// of every row. Two tests fork a child that kills itself with SIGKILL during a write, then check
// from the parent what the file holds. The LIKE tests run every pattern both directly and through
// SQL, so the two routes must agree.
class TestDbLayer : public QObject
{
    Q_OBJECT

private:
    // One temporary directory serves every test in the object; init replaces the catalogue inside
    // it, and m_path points at that catalogue.
    QTemporaryDir m_dir;
    QString m_path;

    // Yields the SenderName of each row in query order. If the open fails, it returns one entry
    // made of "<error> " and the error text, so a comparison with the expected names fails and
    // shows the cause instead of stopping at the open.
    QStringList names(Database &db, const QString &sql, const QVariantList &params = {})
    {
        Recordset rs;
        if (!rs.open(db, sql, RecordsetKind::Snapshot, params))
            return {u"<error> "_s + rs.lastError()};
        QStringList result;
        // The result of moveNext is dropped; the loop ends on isEof alone.
        for (; !rs.isEof(); (void)rs.moveNext())
            result.append(rs.value(u"SenderName")->toString());
        return result;
    }

private Q_SLOTS:
    void init()
    {
        m_path = m_dir.filePath(u"list.tvl"_s);
        // Removing the old file first means every test starts from exactly two rows, Alpha as nr 1
        // and beta as nr 2, whatever the previous test wrote.
        QFile::remove(m_path);
        fixture::makeCatalogue(m_path, {fixture::station(1, u"Alpha"_s), fixture::station(2, u"beta"_s)});
    }

    // accessOf below pairs Exclusive with read-only access and Shared with writable access, which
    // is where the reader and writer in the row names come from. Only two Shared writers may hold
    // the file together; any pairing with an Exclusive reader refuses the second open.
    void openModesConflict_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<bool>("secondOpens");
        const int exclusive = int(Sharing::Exclusive);
        const int shared = int(Sharing::Shared);
        QTest::newRow("read while read") << exclusive << exclusive << false;
        QTest::newRow("write while read") << exclusive << shared << false;
        QTest::newRow("read while write") << shared << exclusive << false;
        QTest::newRow("write while write") << shared << shared << true;
    }

    void openModesConflict()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(bool, secondOpens);
        // The access follows from the sharing mode, so each row needs only two numbers.
        auto accessOf = [](int s) { return s == int(Sharing::Exclusive) ? Access::ReadOnly : Access::Writable; };
        Database a;
        Database b;
        QVERIFY(a.open(m_path, Sharing(first), accessOf(first)));
        // isOpen must agree with the result of open, so a refused open leaves b closed instead of
        // half open.
        QCOMPARE(b.open(m_path, Sharing(second), accessOf(second)), secondOpens);
        QCOMPARE(b.isOpen(), secondOpens);
        // The first connection keeps working whatever the second did.
        QCOMPARE(names(a, u"SELECT * FROM liste ORDER BY nr"_s), (QStringList{u"Alpha"_s, u"beta"_s}));
        b.close();
        a.close();
        // Released on close: the other mode opens now.
        QVERIFY(b.open(m_path, Sharing(second), accessOf(second)));
    }

    // A missing file is refused without being created, so a read-only open never leaves an empty
    // catalogue behind.
    void openFailures()
    {
        Database db;
        QVERIFY(!db.open(m_dir.filePath(u"missing.tvl"_s), Sharing::Exclusive, Access::ReadOnly));
        QVERIFY(!QFile::exists(m_dir.filePath(u"missing.tvl"_s)));
        QFile junk(m_dir.filePath(u"junk.tvl"_s));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' make a file that exists but is no database, so the open has to fail on
        // the content itself and fill lastError.
        junk.write(QByteArray(4096, 'x'));
        junk.close();
        QVERIFY(!db.open(junk.fileName(), Sharing::Exclusive, Access::ReadOnly));
        QVERIFY(!db.lastError().isEmpty());
        // A failed open leaves no lock behind.
        QVERIFY(db.open(m_path, Sharing::Exclusive, Access::ReadOnly));
        QVERIFY(!db.open(m_path, Sharing::Exclusive, Access::ReadOnly)); // already open
        // The refused second open leaves the first connection open and usable.
        QVERIFY(db.isOpen());
    }

    // A read-only connection refuses a write by every route: a plain UPDATE, edit on a found row,
    // and addNew. The SELECT itself still opens.
    void readOnlyRefusesWrites()
    {
        Database db;
        QVERIFY(db.open(m_path, Sharing::Exclusive, Access::ReadOnly));
        QVERIFY(!db.execute(u"UPDATE liste SET Favorit = 1"_s));
        Recordset rs;
        QVERIFY(rs.open(db, u"SELECT * FROM liste WHERE nr = ?"_s, RecordsetKind::Snapshot, {1}));
        QVERIFY(!rs.edit());
        QVERIFY(!rs.addNew());
    }

    // The write goes through a Shared writable connection that is closed before the Exclusive
    // reader opens, because an Exclusive open fails while a writer holds the file.
    void fieldsByNameWithNull()
    {
        {
            Database db;
            QVERIFY(db.open(m_path, Sharing::Shared, Access::Writable));
            QVERIFY(db.execute(u"UPDATE liste SET beschreibung = NULL, Absenkung = 33.5 WHERE nr = ?"_s, {1}));
            // changedRows counts the rows touched by the last execute; WHERE nr = 1 hits exactly
            // one.
            QCOMPARE(db.changedRows(), 1);
            QVERIFY(db.close());
        }
        Database db;
        QVERIFY(db.open(m_path, Sharing::Exclusive, Access::ReadOnly));
        Recordset rs;
        QVERIFY(rs.open(db, u"SELECT * FROM liste WHERE nr = ?"_s, RecordsetKind::Snapshot, {1}));
        QVERIFY(!rs.isEof());
        // Field names match without regard to case: sendername, SENDERNAME and Nr all find their
        // columns.
        QCOMPARE(rs.value(u"sendername")->toString(), u"Alpha"_s);
        QCOMPARE(rs.value(u"SENDERNAME")->toString(), u"Alpha"_s);
        QCOMPARE(rs.value(u"Nr")->toLongLong(), 1);
        // value returns an optional. A present but invalid QVariant means the field exists and
        // holds Null. An empty optional means there is nothing to read, either because the name is
        // unknown or because the recordset has moved past its last row.
        const auto nullValue = rs.value(u"beschreibung");
        QVERIFY(nullValue.has_value());
        QVERIFY(!nullValue->isValid());
        QCOMPARE(rs.value(u"Absenkung")->toDouble(), 33.5);
        QVERIFY(!rs.value(u"nosuchfield").has_value());
        // The query yields one row, so one moveNext reaches EOF. A further moveNext returns false,
        // and moveFirst goes back to the row.
        QVERIFY(rs.moveNext());
        QVERIFY(rs.isEof());
        QVERIFY(!rs.value(u"SenderName").has_value());
        QVERIFY(!rs.moveNext());
        QVERIFY(rs.moveFirst());
        QCOMPARE(rs.value(u"SenderName")->toString(), u"Alpha"_s);
    }

    // The first block writes through Updatable recordsets and then tries refused changes. The
    // read-only second half confirms that the earlier writes stayed in the file and the refused
    // ones left nothing behind.
    void editAddAndExecute()
    {
        {
            Database db;
            QVERIFY(db.open(m_path, Sharing::Shared, Access::Writable));
            Recordset rs;
            QVERIFY(rs.open(db, u"SELECT * FROM liste WHERE nr = ?"_s, RecordsetKind::Updatable, {2}));
            QVERIFY(rs.edit());
            // A boolean true reads back as 1 after the update, so it is stored as an integer.
            QVERIFY(rs.setValue(u"favorit", true));
            QVERIFY(rs.setValue(u"Counter", 7));
            // An unknown field is refused by setValue itself, before update is ever called.
            QVERIFY(!rs.setValue(u"nosuchfield", 1));
            QVERIFY(rs.update());
            QCOMPARE(rs.value(u"Favorit")->toLongLong(), 1);
            rs.close();

            // A bare table name opens the whole table. merkzettel starts empty, so the recordset
            // is at EOF until addNew.
            QVERIFY(rs.open(db, u"merkzettel"_s, RecordsetKind::Updatable));
            QVERIFY(rs.isEof());
            QVERIFY(rs.addNew());
            // The title holds quotes, a semicolon and SQL words. It must come back exactly as
            // given and run nothing, which the final count of two liste rows confirms.
            QVERIFY(rs.setValue(u"titel"_s, u"01.01.2025 00:00:01 # Ein 'Titel'; DROP TABLE liste"_s));
            QVERIFY(rs.update());
            rs.close();
            // A value the table refuses fails the update and keeps the row.
            QVERIFY(rs.open(db, u"SELECT * FROM liste WHERE nr = ?"_s, RecordsetKind::Updatable, {2}));
            QVERIFY(rs.edit());
            // setValue accepts 40000; the refusal comes only at update.
            QVERIFY(rs.setValue(u"nr", 40000));
            QVERIFY(!rs.update());
            // Two statements in one execute are refused, so the DELETE never runs.
            QVERIFY(!db.execute(u"UPDATE liste SET Favorit = 1; DELETE FROM liste"_s));
            QVERIFY(!rs.open(db, u"SELECT * FROM liste"_s, RecordsetKind::Snapshot)); // already open
            QVERIFY(db.close());
            QVERIFY(!rs.isOpen()); // closed with its database
        }
        Database db;
        QVERIFY(db.open(m_path, Sharing::Exclusive, Access::ReadOnly));
        Recordset rs;
        QVERIFY(rs.open(db, u"SELECT * FROM liste WHERE nr = ?"_s, RecordsetKind::Snapshot, {2}));
        // Row 2 is still found under nr 2, so the refused change of nr left its number in place,
        // while Favorit and Counter keep the first update's values.
        QCOMPARE(rs.value(u"Favorit")->toLongLong(), 1);
        QCOMPARE(rs.value(u"Counter")->toLongLong(), 7);
        rs.close();
        QVERIFY(rs.open(db, u"SELECT * FROM merkzettel"_s, RecordsetKind::Snapshot));
        QCOMPARE(rs.value(u"titel")->toString(), u"01.01.2025 00:00:01 # Ein 'Titel'; DROP TABLE liste"_s);
        rs.close();
        QCOMPARE(names(db, u"SELECT * FROM liste ORDER BY nr"_s).size(), 2);
    }

    // An Updatable recordset is refused for an aggregate and for a statement that is no query. A
    // Snapshot on an unknown table also fails. A bare table name is accepted as updatable.
    void updatableNeedsOneTable()
    {
        Database db;
        QVERIFY(db.open(m_path, Sharing::Shared, Access::Writable));
        Recordset rs;
        QVERIFY(!rs.open(db, u"SELECT count(*) AS n FROM liste"_s, RecordsetKind::Updatable));
        QVERIFY(!rs.open(db, u"UPDATE liste SET Favorit = 1"_s, RecordsetKind::Updatable));
        QVERIFY(!rs.open(db, u"SELECT * FROM nosuchtable"_s, RecordsetKind::Snapshot));
        QVERIFY(rs.open(db, u"einstellungen"_s, RecordsetKind::Updatable));
        // The settings row of a newly made catalogue reads its Revision as the text 0.
        QCOMPARE(rs.value(u"Revision")->toString(), u"0"_s);
    }

    // The child writes, closes and then dies by SIGKILL, so no destructor or exit handler runs.
    // The parent reading 41 shows that close alone leaves the change in the file.
    void writeSurvivesKill()
    {
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            Database db;
            const bool ok = db.open(m_path, Sharing::Shared, Access::Writable)
                            && db.execute(u"UPDATE liste SET Counter = 41 WHERE nr = 1"_s) && db.close();
            // _exit(3) ends the child normally, which makes WIFSIGNALED false, so a failed open,
            // write or close fails the test in the parent.
            if (!ok)
                _exit(3);
            // Killed right after the action closed, before any clean exit.
            ::kill(::getpid(), SIGKILL);
            // This is reached only if the kill did not end the process, and it fails the signal
            // check in the same way.
            _exit(4);
        }
        int status = 0;
        // waitpid must report this child, and the status must show death by a signal.
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        Database db;
        QVERIFY(db.open(m_path, Sharing::Exclusive, Access::ReadOnly));
        Recordset rs;
        QVERIFY(rs.open(db, u"SELECT Counter FROM liste WHERE nr = 1"_s, RecordsetKind::Snapshot));
        QCOMPARE(rs.value(u"counter")->toLongLong(), 41);
    }

    void readAfterWriteKilledInsideItsCommit()
    {
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            Database db;
            // A cache too small for the change pushes pages into the file
            // before the commit, with the journal beside it.
            const bool ok = db.open(m_path, Sharing::Shared, Access::Writable)
                            && db.execute(u"PRAGMA cache_size=2"_s) && db.execute(u"BEGIN"_s)
                            && db.execute(u"UPDATE liste SET SenderName = 'lost', beschreibung = zeroblob(200000)"_s);
            ::kill(::getpid(), SIGKILL);
            // As in writeSurvivesKill, this _exit only runs if the kill failed, and the parent
            // then fails its signal check.
            _exit(ok ? 4 : 3);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        // The journal still beside the file shows the child died inside its transaction, so the
        // open below has to deal with it.
        QVERIFY(QFile::exists(m_path + u"-journal"_s));
        // The read opens and sees the file as the last commit left it.
        Database db;
        // QVERIFY2 prints lastError if the open fails.
        QVERIFY2(db.open(m_path, Sharing::Exclusive, Access::ReadOnly), qPrintable(db.lastError()));
        QCOMPARE(names(db, u"SELECT * FROM liste ORDER BY nr"_s), (QStringList{u"Alpha"_s, u"beta"_s}));
    }

    // The work given runs while a long statement runs, and no more once it
    // is taken back or the database closes.
    void workRunsDuringLongStatements()
    {
        // The recursive count takes 200000 steps, long enough for the work to be called more than
        // once.
        const QString count = u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 200000)"
                              u" SELECT count(*) FROM c"_s;
        Database db;
        QVERIFY(db.open(m_path, Sharing::Exclusive, Access::Writable));
        int calls = 0;
        db.setWorkDuringStatements([&calls] { ++calls; }, 0);
        QVERIFY(db.execute(count));
        QVERIFY(calls > 1);
        // An empty function takes the work back; the count must then stay where it was.
        db.setWorkDuringStatements({}, 0);
        const int before = calls;
        QVERIFY(db.execute(count));
        QCOMPARE(calls, before);

        // The work is given again and the database is closed. After reopening, the same long
        // statement must leave calls unchanged, so close drops the work.
        db.setWorkDuringStatements([&calls] { ++calls; }, 0);
        QVERIFY(db.close());
        QVERIFY(db.open(m_path, Sharing::Exclusive, Access::Writable));
        QVERIFY(db.execute(count));
        QCOMPARE(calls, before);
    }

    // The program's LIKE works as follows. * matches any run of characters, ? exactly one
    // character, # one digit, [..] one character from a list or range, and [!..] one character
    // outside it. % and _ are ordinary characters, and case is ignored, umlauts and ß included. A
    // pattern without * must match the whole text, so "Bayern ?" matches "Bayern 3" but not
    // "Bayern 12".
    void likeMatches_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matches");
        QTest::newRow("any text") << u"*radio*"_s << u"Mein RADIO Wien"_s << true;
        QTest::newRow("umlaut case") << u"*ÖSTERREICH*"_s << u"Radio österreich 1"_s << true;
        QTest::newRow("sharp s case") << u"straße"_s << u"STRAßE"_s << true;
        QTest::newRow("one character") << u"Bayern ?"_s << u"Bayern 3"_s << true;
        QTest::newRow("one is one") << u"Bayern ?"_s << u"Bayern 12"_s << false;
        QTest::newRow("question over umlaut") << u"?1"_s << u"Ö1"_s << true;
        QTest::newRow("no wildcard is whole") << u"radio"_s << u"radio eins"_s << false;
        QTest::newRow("percent is literal") << u"100%"_s << u"1000"_s << false;
        QTest::newRow("underscore is literal") << u"a_c"_s << u"abc"_s << false;
        QTest::newRow("quote") << u"*'s*"_s << u"Rock'n'Roll Mama's"_s << true;
        // For "*a*b" against "xaxxab", the first * takes x and a matches. The second * must then
        // give characters back until b meets the last character of the text.
        QTest::newRow("star backtracks") << u"*a*b"_s << u"xaxxab"_s << true;
        QTest::newRow("trailing stars") << u"ab**"_s << u"ab"_s << true;
        QTest::newRow("empty text") << u"*"_s << u""_s << true;
        QTest::newRow("empty pattern") << u""_s << u"x"_s << false;
        QTest::newRow("digit") << u"Top #0"_s << u"Top 40"_s << true;
        QTest::newRow("digit is no letter") << u"Top #0"_s << u"Top X0"_s << false;
        QTest::newRow("list") << u"B[aeu]rn"_s << u"Bern"_s << true;
        QTest::newRow("list is one character") << u"B[aeu]rn"_s << u"Baern"_s << false;
        QTest::newRow("list without regard to case") << u"[R]adio"_s << u"radio"_s << true;
        QTest::newRow("negated list") << u"B[!ae]rn"_s << u"Born"_s << true;
        QTest::newRow("negated list refuses") << u"B[!ae]rn"_s << u"Bern"_s << false;
        QTest::newRow("range") << u"[a-c]*"_s << u"Bayern"_s << true;
        // Ranges compare by base letter, so Ä falls into a-c through A. The other way does not
        // hold: an ä in the pattern does not match a plain a.
        QTest::newRow("range by base letter") << u"[a-c]rger"_s << u"Ärger"_s << true;
        QTest::newRow("outside the range") << u"[a-c]*"_s << u"Donau"_s << false;
        QTest::newRow("hyphen first is itself") << u"a[-x]b"_s << u"a-b"_s << true;
        QTest::newRow("star in a list is itself") << u"5[*]"_s << u"5*"_s << true;
        QTest::newRow("star in a list is no wildcard") << u"5[*]"_s << u"55"_s << false;
        // An empty list matches no character and uses none, so "ab[]c" matches "abc".
        QTest::newRow("empty list is nothing") << u"ab[]c"_s << u"abc"_s << true;
        QTest::newRow("umlaut is no base letter alone") << u"ärger"_s << u"arger"_s << false;
        // Texts longer than eight bytes, which the search passes over eight at a time.
        QTest::newRow("found past a word") << u"*wien*"_s << u"Radio Stadt Klassik WIEN"_s << true;
        QTest::newRow("found across a word's end") << u"*klassik*"_s << u"12345 Klassik 12345"_s << true;
        QTest::newRow("umlaut across a word's end") << u"*ö1*"_s << u"1234567Ö1 Radio"_s << true;
        QTest::newRow("umlaut first, far in") << u"*über*"_s << u"Radio Stadt Klassik ÜBERall"_s << true;
        QTest::newRow("kelvin sign folds to k") << u"*klassik*"_s << u"Sender \u212Alassik aus Wien"_s << true;
        QTest::newRow("long s folds to s") << u"*sender*"_s << u"Radio \u017Fender aus Wien"_s << true;
        // The letter n appears several times before nord, and each false start has to be given up.
        QTest::newRow("first letter often, then found") << u"*nord*"_s << u"non no nor nonordx"_s << true;
        QTest::newRow("found in a four-byte tail") << u"*ock*"_s << u"Klassik Rock"_s << true;
        QTest::newRow("long text without it") << u"*zzq*"_s << u"Radio Stadt Klassik Wien Nord zz q"_s << false;
    }

    void likeMatches()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, matches);
        // The direct match comes first; the SQL route below must give the same answer.
        QCOMPARE(likeMatch(pattern, text), matches);
        // The same through SQL, pattern and text bound as the filters do.
        Database db;
        QVERIFY(db.open(m_path, Sharing::Shared, Access::Writable));
        QVERIFY(db.execute(u"UPDATE liste SET SenderName = ? WHERE nr = 1"_s, {text}));
        // Only row 1 holds the text, so contains reports whether the SQL LIKE matched it.
        QCOMPARE(names(db, u"SELECT * FROM liste WHERE sendername LIKE ?"_s, {pattern}).contains(text), matches);
    }

    // The search passes over the text a word at a time and reads a short
    // word's bytes from its two ends; the text must be found wherever it
    // stands, in texts of every length up to past two words.
    void likeFindsTheTextAtEveryPlace_data()
    {
        // Each row gives the needle, a form of it in other case that must be found, and a fill
        // character for the rest of the text.
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QString>("found");
        QTest::addColumn<QChar>("fill");
        QTest::newRow("ASCII") << u"ock"_s << u"OCK"_s << QChar(u'x');
        QTest::newRow("ASCII in umlauts") << u"ock"_s << u"Ock"_s << QChar(u'\u00e4');
        QTest::newRow("umlaut first") << u"\u00f6l"_s << u"\u00d6L"_s << QChar(u'x');
        QTest::newRow("umlaut last") << u"r\u00fc"_s << u"R\u00dc"_s << QChar(u'y');
        QTest::newRow("one letter") << u"k"_s << u"K"_s << QChar(u'a');
    }

    void likeFindsTheTextAtEveryPlace()
    {
        QFETCH(QString, needle);
        QFETCH(QString, found);
        QFETCH(QChar, fill);
        const auto compiled = LikePattern::compile(QString(u'*' + needle + u'*'));
        QVERIFY(compiled);
        // Lengths of 0 to 20 characters run from an empty text to one past two eight-byte words.
        // The fill alone must never match, and then found is placed at every position that fits.
        for (int length = 0; length <= 20; ++length) {
            const QString without(length, fill);
            QVERIFY2(!compiled->matches(without), qPrintable(without));
            for (int at = 0; at + found.size() <= length; ++at) {
                // replace works on a copy, so without stays unchanged for the next position.
                const QString text = QString(without).replace(at, found.size(), found);
                QVERIFY2(compiled->matches(text), qPrintable(u"'%1' in '%2'"_s.arg(needle, text)));
            }
        }
    }

    // An unclosed list and a range running from z down to a cannot be compiled.
    void unreadablePatternFailsTheQuery_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::newRow("unclosed list") << u"*[ab*"_s;
        QTest::newRow("descending range") << u"[z-a]"_s;
    }

    void unreadablePatternFailsTheQuery()
    {
        QFETCH(QString, pattern);
        // compile gives an empty result for a pattern it cannot read.
        QVERIFY(!LikePattern::compile(pattern));
        Database db;
        QVERIFY(db.open(m_path, Sharing::Exclusive, Access::ReadOnly));
        Recordset rs;
        // nr > 0 holds for both rows, so the LIKE is reached and the failure comes from the
        // pattern. lastError must name it as an invalid LIKE pattern.
        QVERIFY(!rs.open(db, u"SELECT * FROM liste WHERE nr > 0 AND genre LIKE ?"_s, RecordsetKind::Snapshot,
                         {pattern}));
        QVERIFY2(rs.lastError().contains(u"invalid LIKE pattern"_s), qPrintable(rs.lastError()));
        // The connection goes on working.
        QCOMPARE(names(db, u"SELECT * FROM liste WHERE sendername LIKE ? ORDER BY nr"_s, {u"*A*"_s}),
                 (QStringList{u"Alpha"_s, u"beta"_s}));
    }

    // Fills liste with twelve names plus one Null name, then reads them back by ORDER BY
    // sendername, which follows germanCompare.
    void germanOrder()
    {
        const QStringList input{u"zeta"_s, u"Äther"_s, u""_s, u"apfel"_s, u"Apfel"_s, u"Öl"_s, u"ober"_s,
                                u"Straße"_s, u"strasse"_s, u"Bayern 3"_s, u"bayern 1"_s, u"Ärger"_s};
        {
            Database db;
            QVERIFY(db.open(m_path, Sharing::Shared, Access::Writable));
            // The DELETE clears the two rows from init, so only the names below are listed.
            QVERIFY(db.execute(u"DELETE FROM liste"_s));
            int nr = 10;
            for (const QString &name : input)
                QVERIFY(fixture::insertRow(db, u"liste"_s, fixture::station(nr++, name)));
            // The override replaces the name null with a Null SenderName.
            QVERIFY(fixture::insertRow(db, u"liste"_s, fixture::station(nr++, u"null"_s, {{u"SenderName"_s, QVariant()}})));
            QVERIFY(db.close());
        }
        Database db;
        QVERIFY(db.open(m_path, Sharing::Exclusive, Access::ReadOnly));
        // The order ignores case, and Apfel before apfel settles a tie in case. Ä and Ö sort just
        // after their base letters, so a comes before ä and ä before b. strasse comes before
        // Straße, so the difference between ß and ss weighs more than the case difference.
        const QStringList expected{u""_s, u""_s, u"Apfel"_s, u"apfel"_s, u"Ärger"_s, u"Äther"_s, u"bayern 1"_s,
                                   u"Bayern 3"_s, u"ober"_s, u"Öl"_s, u"strasse"_s, u"Straße"_s, u"zeta"_s};
        // Null comes first and reads as an empty text here.
        QCOMPARE(names(db, u"SELECT * FROM liste Order By sendername"_s), expected);
        QStringList named = expected.mid(2);
        // The <> '' test drops both the empty name and the Null, leaving the eleven names in the
        // same order.
        QCOMPARE(names(db, u"SELECT * FROM liste WHERE sendername <> '' Order By sendername"_s), named);
        QVERIFY(germanCompare(u"a", u"ä") < 0);
        QVERIFY(germanCompare(u"ä", u"b") < 0);
        // Z sorts after ä, since ä sorts beside a.
        QVERIFY(germanCompare(u"Z", u"ä") > 0);
        QCOMPARE(germanCompare(u"Öl", u"Öl"), 0);
    }
};

QTEST_GUILESS_MAIN(TestDbLayer)
#include "tst_dblayer.moc"
