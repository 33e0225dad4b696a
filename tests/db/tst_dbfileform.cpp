// The working catalogue as a plain SQLite file: the sqlite3 shell reads and
// writes what the program wrote, a copy made by an older build is brought
// to that form at its first write with every row kept, rows the shell
// stored are listed at once and ordered at the next start, and the query
// texts of the program keep their meaning on it; a write waits for another
// program's read of the file.

#include "catalogueFixture.h"
#include "platform/db/catalogueschema.h"
#include "engine/database.h"
#include "player/stationlist.h"
#include "tests/support/sqliteshell.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTreeView>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <future>

using namespace tonvista;

namespace {

using tonvista::testsupport::ShellResult;
using tonvista::testsupport::sqliteShell;

// Rows of a query through our layer, each as its fields joined by "|"
// (Null as "<null>").
QStringList rowsOf(const QString &path, const QString &sql)
{
    db::Database database;
    db::Recordset rs;
    if (!database.open(path, db::Sharing::Shared, db::Access::ReadOnly)
        || !rs.open(database, sql, db::RecordsetKind::Snapshot))
        return {u"<error> "_s + database.lastError() + rs.lastError()};
    QStringList rows;
    for (; !rs.isEof(); (void)rs.moveNext()) {
        QStringList fields;
        for (int i = 0; i < rs.fieldCount(); ++i)
            fields.append(rs.textOf(i).value_or(u"<null>"_s));
        rows.append(fields.join(u'|'));
    }
    return rows;
}

// Whether this process holds SQLite's PENDING lock on the file of that
// inode: a write of ours that waits for another program's readers to end.
bool waitsToWrite(ino_t inode)
{
    QFile locks(u"/proc/locks"_s);
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
    const QByteArray file = ':' + QByteArray::number(quint64(inode));
    // "1: POSIX  ADVISORY  WRITE <pid> <major>:<minor>:<inode> <first> <last>"
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() == 8 && f[1] == "POSIX" && f[3] == "WRITE" && f[4] == pid && f[5].endsWith(file)
            && f[6] == "1073741824")
            return true;
    }
    return false;
}

// The file's change counter, which every write transaction moves.
QByteArray changeCounter(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.seek(24) ? file.read(4) : QByteArray();
}

bool writeSettingsRevision(const QString &revision)
{
    DatabaseAction action(DatabaseWay::Write);
    return action.open() && action.openRecordset(QString::fromUtf16(SettingsRowQuery)) && action.recordset().edit()
           && action.recordset().setValue(u"Revision", revision) && action.recordset().update() && action.close();
}

} // namespace

class TestDbFileForm : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<QTreeView> m_view;

    QStringList listedNames() const
    {
        QStringList names;
        const StationListModel *model = stationList()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            names.append(model->row(r).senderName);
        return names;
    }

    void makeCatalogue(const QList<QVariantMap> &rows)
    {
        QFile::remove(m_path);
        fixture::makeCatalogue(m_path, rows);
    }

    static QList<QVariantMap> someStations()
    {
        return {fixture::station(1, u"Zeta"_s), fixture::station(2, u"Ärger FM"_s),
                fixture::station(3, u"alpha"_s, {{u"beschreibung"_s, QVariant()}}),
                fixture::station(4, u"Ö1"_s), fixture::station(5, u"Oldie Welle"_s),
                fixture::station(8001, u""_s, {{u"SenderUrl"_s, u""_s}, {u"standard"_s, 0}})};
    }

private Q_SLOTS:
    void init()
    {
        m_path = m_dir.filePath(u"list.tvl"_s);
        setDatabasePath(m_path);
        m_view = std::make_unique<QTreeView>();
        attachStationList(m_view.get(), {});
    }

    void cleanup() { m_view.reset(); }

    void sqliteShellReadsAndWritesTheProgramsFile()
    {
        makeCatalogue(someStations());
        QVERIFY(writeStationFields(5, {{u"SenderName"_s, u"Österreich Welle"_s}}));
        // Text columns compare, sort and change in the shell as in any file.
        SQLITE_SHELL(m_path, u"SELECT nr FROM liste WHERE SenderName = 'Ärger FM'"_s, u"2"_s);
        SQLITE_SHELL(m_path, u"SELECT nr FROM liste WHERE SenderName > 'A' ORDER BY SenderName"_s, u"1\n3\n2\n4\n5"_s);
        SQLITE_SHELL(m_path, u"SELECT count(*) FROM liste WHERE Genre LIKE '%pop%'"_s, u"6"_s);
        SQLITE_SHELL(m_path, u"UPDATE liste SET Favorit = 1, beschreibung = 'von Hand' WHERE nr = 3;"
                      u" UPDATE liste SET SenderUrl = NULL WHERE nr = 1; PRAGMA integrity_check"_s,
              u"ok"_s);
        // The program reads what the shell wrote.
        ReadStationRecord(3);
        QCOMPARE(CurrentStation.Favorit, true);
        QCOMPARE(CurrentStation.beschreibung, u"von Hand"_s);
        QVERIFY(ReloadStationList());
        QCOMPARE(listedNames(), (QStringList{u"alpha"_s, u"Ärger FM"_s, u"Ö1"_s, u"Österreich Welle"_s}));
        // Nothing of the program is stored in the file for a tool to miss.
        SQLITE_SHELL(m_path, u"SELECT count(*) FROM sqlite_schema WHERE sql LIKE '%GERMAN%' OR sql LIKE '%german_key%'"
                      u" OR type IN ('trigger', 'view')"_s,
              u"0"_s);
    }

    void shippedCatalogueIsPlainSqlite()
    {
        const QString shipped = qEnvironmentVariable("TONVISTA_BIN_DIR") + u"/listdefault.tvl"_s;
        SQLITE_SHELL(shipped, u"PRAGMA integrity_check; SELECT count(*) FROM sqlite_schema WHERE sql LIKE '%GERMAN%'"_s,
              u"ok\n0"_s);
        // The generator writes the key of every name.
        QCOMPARE(rowsOf(shipped, u"SELECT count(*) FROM liste WHERE SortKey IS NOT german_key(SenderName)"_s),
                 QStringList{u"0"_s});
    }

    // Pages of 16 KB in every file the program makes; a file of smaller
    // pages gets them at its first open for writing, every row kept, and
    // stays as it is for a read.
    void smallPagesAreEnlargedAtTheFirstWrite()
    {
        makeCatalogue(someStations());
        SQLITE_SHELL(m_path, u"PRAGMA page_size"_s, u"16384"_s);
        SQLITE_SHELL(m_path, u"PRAGMA page_size=4096; VACUUM; PRAGMA page_size"_s, u"4096"_s);
        const QStringList before = rowsOf(m_path, u"SELECT rowid, * FROM liste ORDER BY nr"_s);
        QCOMPARE(before.size(), 6);
        SQLITE_SHELL(m_path, u"PRAGMA page_size"_s, u"4096"_s);

        PrepareCatalogue();
        SQLITE_SHELL(m_path, u"PRAGMA page_size; PRAGMA integrity_check"_s, u"16384\nok"_s);
        QCOMPARE(rowsOf(m_path, u"SELECT rowid, * FROM liste ORDER BY nr"_s), before);
        QCOMPARE(rowsOf(m_path, u"SELECT Revision FROM einstellungen"_s), QStringList{u"0"_s});
    }

    void olderBuildsWorkingCopyIsUpgradedAtItsFirstWrite()
    {
        QFile::remove(m_path);
        fixture::makeOlderBuildCatalogue(
            m_path,
            {fixture::station(7, u"Welle Süd"_s, {{u"Counter"_s, 12}, {u"zuletzt"_s, u"2024.03.05 07:04:09"_s},
                                                  {u"Favorit"_s, 1}, {u"beschreibung"_s, QVariant()}}),
             fixture::station(-3, u"Ärger FM"_s, {{u"Absenkung"_s, 33.5}, {u"extra1"_s, u"x"_s}}),
             fixture::station(12, u"apfel"_s), fixture::station(13, u"Apfel"_s, {{u"Ort"_s, QVariant()}}),
             fixture::station(8001, u""_s, {{u"SenderUrl"_s, QVariant()}, {u"standard"_s, 0}})},
            {{{u"M1"_s, u"7"_s}, {u"M1name"_s, u"Welle Süd"_s}, {u"Revision"_s, u"12"_s}, {u"Datum"_s, u"01.02.2025"_s},
              {u"extra2"_s, u"hörer@example.org"_s}}},
            {u"01.01.2025 00:00:01 # Zweiter"_s, u"02.01.2025 10:00:00 # Erster"_s, u"03.01.2025 11:11:11 # Dritter"_s});
        const QString stationFields = u"SELECT nr, SenderName, SenderUrl, Genre, Bitrate, Land, Ort, Sprache, beschreibung,"
                                      u" standard, Counter, bewertung, zuletzt, Favorit, Absenkung, SenderLink,"
                                      u" SenderBild, extra1, extra2, Extra3, Extra4, Extra5 FROM liste ORDER BY nr"_s;
        const QStringList stations{
            u"-3|Ärger FM|http://127.0.0.1/stream-3|Pop|128|GER|Köln|ger||1|0|0||0|33.5|?||x|<null>|<null>|<null>|<null>"_s,
            u"7|Welle Süd|http://127.0.0.1/stream7|Pop|128|GER|Köln|ger|<null>|1|12|0|2024.03.05 07:04:09|1|50|?||"
            u"<null>|<null>|<null>|<null>|<null>"_s,
            u"12|apfel|http://127.0.0.1/stream12|Pop|128|GER|Köln|ger||1|0|0||0|50|?||<null>|<null>|<null>|<null>|<null>"_s,
            u"13|Apfel|http://127.0.0.1/stream13|Pop|128|GER|<null>|ger||1|0|0||0|50|?||<null>|<null>|<null>|<null>|<null>"_s,
            u"8001||<null>|Pop|128|GER|Köln|ger||0|0|0||0|50|?||<null>|<null>|<null>|<null>|<null>"_s};
        const QStringList settings{u"7|Welle Süd|12|01.02.2025|hörer@example.org"_s};
        const QStringList memo{u"1|01.01.2025 00:00:01 # Zweiter"_s, u"2|02.01.2025 10:00:00 # Erster"_s,
                               u"3|03.01.2025 11:11:11 # Dritter"_s};
        const QString settingsFields = u"SELECT M1, M1name, Revision, Datum, extra2 FROM einstellungen"_s;
        const QString memoFields = u"SELECT rowid, titel FROM merkzettel"_s;
        const QStringList byName{u"Apfel"_s, u"apfel"_s, u"Ärger FM"_s, u"Welle Süd"_s};

        // The fault of the old form, and the program still reading it as it is.
        const ShellResult before = sqliteShell(m_path, u"SELECT nr FROM liste ORDER BY SenderName"_s);
        QVERIFY2(before.err.contains(u"no such collation sequence: GERMAN"_s), qPrintable(before.err));
        QVERIFY(ReloadStationList());
        QCOMPARE(listedNames(), byName);
        QCOMPARE(rowsOf(m_path, stationFields), stations);

        // The start-up's first open for writing, before its first read.
        PrepareCatalogue();
        QVERIFY(ReloadStationList());
        ReadStationRecord(7);
        QCOMPARE(listedNames(), byName);
        QCOMPARE(CurrentStation.SenderName, u"Welle Süd"_s);
        QCOMPARE(rowsOf(m_path, stationFields), stations);
        QCOMPARE(rowsOf(m_path, settingsFields), settings);
        QCOMPARE(rowsOf(m_path, memoFields), memo);
        SQLITE_SHELL(m_path, u"PRAGMA integrity_check; SELECT count(*) FROM sqlite_schema WHERE sql LIKE '%GERMAN%';"
                      u" SELECT nr FROM liste ORDER BY SenderName"_s,
              u"ok\n0\n8001\n13\n7\n12\n-3"_s);
        QCOMPARE(rowsOf(m_path, u"SELECT name FROM sqlite_schema WHERE type = 'index' ORDER BY name"_s),
                 (QStringList{u"liste_bewertung"_s, u"liste_counter"_s, u"liste_order"_s, u"liste_zuletzt"_s}));

        // Later writes find the present form and keep it.
        QVERIFY(writeStationFields(12, {{u"SenderName"_s, u"Zebra"_s}}));
        QVERIFY(ReloadStationList());
        QCOMPARE(listedNames(), (QStringList{u"Apfel"_s, u"Ärger FM"_s, u"Welle Süd"_s, u"Zebra"_s}));
        QCOMPARE(rowsOf(m_path, memoFields), memo);
    }

    // A name's key and the list's indexes hold its first 1,024 characters:
    // names that differ there keep the German order, names equal there
    // order by number; the file keeps each name whole and stays plain.
    void longNamesKeepTheirOrderAndStayWholeInTheFile()
    {
        const QString common(1500, u'a');
        makeCatalogue({fixture::station(1, common + u'b'), fixture::station(2, common + u'a'),
                       fixture::station(3, QString(1000, u'a') + u"Zulu"_s),
                       fixture::station(4, QString(1000, u'A') + u"Bär"_s),
                       fixture::station(5, u"b"_s + QString(3000, u'x')), fixture::station(6, u"Ö1"_s)});
        QVERIFY(ReloadStationList());
        const StationListModel *model = stationList()->model();
        QStringList numbers;
        for (int r = 0; r < model->rowCount(); ++r)
            numbers.append(QString::number(model->stationNumber(r)));
        QCOMPARE(numbers, (QStringList{u"1"_s, u"2"_s, u"4"_s, u"3"_s, u"5"_s, u"6"_s}));
        ReadStationRecord(1);
        QCOMPARE(CurrentStation.SenderName, common + u'b');

        // Keys of ASCII names are the names in lower case, here cut.
        SQLITE_SHELL(m_path, u"PRAGMA integrity_check;"
                      u" SELECT group_concat(length(SenderName)), group_concat(length(SortKey))"
                      u" FROM (SELECT * FROM liste ORDER BY nr);"
                      u" SELECT count(*) FROM sqlite_schema WHERE sql LIKE '%german%'"_s,
              u"ok\n1501,1501,1004,1003,3001,2|1024,1024,1004,2007,1024,5\n0"_s);
        // The shell's own writes keep the indexes, which it can compute.
        SQLITE_SHELL(m_path, u"UPDATE liste SET SenderName = SenderName || 'c' WHERE nr = 2; PRAGMA integrity_check"_s,
              u"ok"_s);
    }

    // A file whose indexes hold whole names and whose keys are as long as
    // the names (an older build's) gets the present indexes and keys at its
    // first open for writing, every field kept.
    void wholeNameIndexesAreMadeAnewAtTheFirstWrite()
    {
        const QString longName = u"Lang "_s + QString(5000, u'x');
        makeCatalogue({fixture::station(1, u"Zeta"_s), fixture::station(2, longName, {{u"Counter"_s, 3}}),
                       fixture::station(3, u"apfel"_s), fixture::station(4, u"Apfel"_s)});
        // The older form; the keys of ASCII names are the names in lower case.
        SQLITE_SHELL(m_path, u"DROP INDEX liste_order; DROP INDEX liste_counter; DROP INDEX liste_zuletzt;"
                      u" DROP INDEX liste_bewertung;"
                      u" CREATE INDEX liste_order ON liste (SenderName > '', SortKey, SenderName, nr, Genre, Ort,"
                      u" beschreibung, SenderUrl, Bitrate, Land, Favorit, bewertung, standard);"
                      u" CREATE INDEX liste_counter ON liste (SenderName > '', Counter, SenderName, nr, SenderUrl,"
                      u" Bitrate, Land, Genre, Favorit, beschreibung, bewertung);"
                      u" UPDATE liste SET SortKey = lower(SenderName); SELECT max(length(SortKey)) FROM liste"_s,
              u"5005"_s);
        const QString fields = u"SELECT nr, SenderName, SenderUrl, Genre, Counter, bewertung, Favorit FROM liste"
                               u" ORDER BY nr"_s;
        const QStringList before = rowsOf(m_path, fields);
        // Read as it is until then.
        QVERIFY(ReloadStationList());
        QCOMPARE(listedNames().size(), 4);

        PrepareCatalogue();
        QCOMPARE(rowsOf(m_path, fields), before);
        SQLITE_SHELL(m_path, u"PRAGMA integrity_check; SELECT max(length(SortKey)) FROM liste;"
                      u" SELECT group_concat(name) FROM (SELECT name FROM sqlite_schema WHERE type = 'index'"
                      u" AND sql LIKE '%substr(SenderName, 1, 1024)%' ORDER BY name)"_s,
              u"ok\n1024\nliste_bewertung,liste_counter,liste_order,liste_zuletzt"_s);
        QCOMPARE(rowsOf(m_path, u"SELECT count(*) FROM liste WHERE SortKey IS NOT german_key(SenderName)"_s),
                 QStringList{u"0"_s});
        QVERIFY(ReloadStationList());
        QCOMPARE(listedNames(), (QStringList{u"Apfel"_s, u"apfel"_s, longName.left(1024), u"Zeta"_s}));
        // The next open finds the present form and writes nothing.
        const QByteArray written = changeCounter(m_path);
        PrepareCatalogue();
        QCOMPARE(changeCounter(m_path), written);
    }

    void fileWithoutStationTableStillOpensForWriting()
    {
        QFile::remove(m_path);
        QVERIFY(db::Database::createFile(m_path));
        {
            db::Database db;
            QVERIFY(db.open(m_path, db::Sharing::Exclusive, db::Access::Writable));
            QVERIFY(db.execute(u"CREATE TABLE einstellungen (Revision TEXT COLLATE GERMAN)"_s));
            QVERIFY(db.execute(u"INSERT INTO einstellungen VALUES ('0')"_s));
            QVERIFY(db.close());
        }
        QVERIFY(writeSettingsRevision(u"1"_s));
        QCOMPARE(rowsOf(m_path, u"SELECT Revision FROM einstellungen"_s), QStringList{u"1"_s});
    }

    void rowsTheShellStoredAreListedAndOrderedAtTheNextStart()
    {
        makeCatalogue(someStations());
        SQLITE_SHELL(m_path, u"UPDATE liste SET SenderName = 'Aachen Welle' WHERE nr = 1;"
                      u" UPDATE liste SET SenderName = 'Bären Radio', SenderUrl = 'http://127.0.0.1/b' WHERE nr = 8001;"
                      u" INSERT INTO liste (nr, SenderName, SenderUrl, Genre, Bitrate, Land, Favorit, bewertung)"
                      u" VALUES (20, 'Äquator', 'http://127.0.0.1/q', 'Jazz', '128', 'AUT', 0, 0)"_s,
              QString());
        // Listed at once; only their place may be stale until the next start.
        QVERIFY(ReloadStationList());
        QStringList names = listedNames();
        names.sort();
        QCOMPARE(names, (QStringList{u"Aachen Welle"_s, u"Bären Radio"_s, u"Oldie Welle"_s, u"alpha"_s, u"Äquator"_s,
                                     u"Ärger FM"_s, u"Ö1"_s}));

        PrepareCatalogue();
        QVERIFY(ReloadStationList());
        QCOMPARE(listedNames(), (QStringList{u"Aachen Welle"_s, u"alpha"_s, u"Äquator"_s, u"Ärger FM"_s,
                                             u"Bären Radio"_s, u"Ö1"_s, u"Oldie Welle"_s}));
        QCOMPARE(rowsOf(m_path, u"SELECT count(*) FROM liste WHERE SortKey IS NOT german_key(SenderName)"_s),
                 QStringList{u"0"_s});
    }

    // A tool that reads the file (the sqlite3 shell, a backup) holds it
    // for a moment: the program's write waits for the read to end instead
    // of failing at once.
    void writeWaitsForAnotherProgramsRead()
    {
        makeCatalogue(someStations());
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(m_path).constData(), &info), 0);
        std::promise<bool> reading;
        std::atomic<bool> writeEnded = false;
        std::atomic<bool> writerWaited = false;
        const std::unique_ptr<QThread> reader(QThread::create([&] {
            QProcess shell;
            shell.start(QStandardPaths::findExecutable(u"sqlite3"_s), {u"-batch"_s, m_path});
            // The transaction keeps the shell's read lock after the count.
            shell.write("BEGIN; SELECT count(*) FROM liste;\n");
            const bool counted = shell.waitForReadyRead(20000) && shell.readLine().trimmed() == "6";
            reading.set_value(counted);
            const QDeadlineTimer deadline(20000);
            while (counted && !writeEnded && !deadline.hasExpired() && !(writerWaited = waitsToWrite(info.st_ino)))
                QThread::msleep(1);
            shell.write("COMMIT;\n");
            shell.closeWriteChannel();
            shell.waitForFinished(20000);
        }));
        reader->start();
        std::future<bool> counted = reading.get_future();
        const bool held = counted.wait_for(std::chrono::seconds(20)) == std::future_status::ready && counted.get();
        const bool stored = held && writeStationFields(3, {{u"Genre"_s, u"Jazz"_s}});
        writeEnded = true;
        QVERIFY(reader->wait(30000));
        QVERIFY2(held, "the shell holds its read");
        QVERIFY(stored);
        QVERIFY2(writerWaited, "the write waited for the shell's read");
        QCOMPARE(rowsOf(m_path, u"SELECT Genre FROM liste WHERE nr = 3"_s), QStringList{u"Jazz"_s});
    }

    void queriesKeepTheirMeaning_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("numbers");
        // Favourites 1, 4, 8 and 9; 7 has a name and no address, 8 an empty
        // name and 9 a Null name, both with an address.
        QTest::newRow("listed by name") << u"SELECT nr FROM liste WHERE sendername <> '' Order By sendername"_s
                                        << u"3,2,4,5,1,7"_s;
        QTest::newRow("!= and quoted") << u"SELECT nr FROM liste WHERE \"SenderName\" != '' ORDER BY [sendername] DESC"_s
                                       << u"7,1,5,4,2,3"_s;
        QTest::newRow("narrowed list takes unnamed rows first")
            << u"SELECT nr FROM liste WHERE favorit=1 ORDER BY liste.sendername"_s << u"9,8,4,1"_s;
        QTest::newRow("name test inside OR") << u"SELECT nr FROM liste WHERE sendername <> '' OR nr = 9 ORDER BY nr"_s
                                             << u"1,2,3,4,5,7,9"_s;
        QTest::newRow("name as a later term") << u"SELECT nr FROM liste WHERE nr < 6 ORDER BY Favorit DESC, sendername"_s
                                              << u"4,1,3,2,5"_s;
        QTest::newRow("quoted text is no name") << u"SELECT nr FROM liste WHERE Genre = 'sendername <> ''''' ORDER BY nr"_s
                                                << u"7"_s;
        QTest::newRow("subquery") << u"SELECT nr FROM (SELECT * FROM liste ORDER BY sendername LIMIT 3) ORDER BY nr"_s
                                  << u"8,9,8001"_s;
    }

    void queriesKeepTheirMeaning()
    {
        QFETCH(QString, query);
        QFETCH(QString, numbers);
        QList<QVariantMap> rows = someStations();
        rows[0].insert(u"Favorit"_s, 1);
        rows[3].insert(u"Favorit"_s, 1);
        rows.append(fixture::station(7, u"Zwischen"_s, {{u"SenderUrl"_s, u""_s}, {u"Genre"_s, u"sendername <> ''"_s}}));
        rows.append(fixture::station(8, u""_s, {{u"Favorit"_s, 1}}));
        rows.append(fixture::station(9, u""_s, {{u"SenderName"_s, QVariant()}, {u"Favorit"_s, 1}}));
        makeCatalogue(rows);
        QCOMPARE(rowsOf(m_path, query).join(u','), numbers);
    }
};

QTEST_MAIN(TestDbFileForm)
#include "tst_dbfileform.moc"
