// An update of 10,000 lines (enough for it to make the list's indexes
// anew) is all or nothing: killed in the middle of its
// commit, with the file half written, it leaves the catalogue as it was
// (the journal brings the old pages back at the next open), revision and
// list indexes included, so the next update runs again and completes; the
// same when it is cancelled while it stores its lines.

#include "servicesfixture.h"

#include "platform/db/testing/faultlayer.h"
#include "engine/database.h"
#include "player/paths.h"
#include "services/catalogueupdate.h"
#include "services/catalogueupdatejob.h"
#include "tests/support/website.h"

#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tonvista;
using namespace servicesfixture;
using tonvista::testsupport::Website;

namespace {

constexpr int Stations = 10000;

void makeCatalogue(const QString &path)
{
    QString error;
    QVERIFY2(db::createCatalogueFile(path, &error), qPrintable(error));
    db::Database database;
    QVERIFY(database.open(path, db::Sharing::Exclusive, db::Access::Writable));
    QVERIFY(database.execute(u"BEGIN"_s));
    for (int nr = 1; nr <= Stations; ++nr) {
        QVERIFY(database.execute(u"INSERT INTO liste (nr, SenderName, SenderUrl, Genre, Bitrate, Land, Ort, Sprache,"
                                 u" standard, Counter, bewertung, Favorit, Absenkung) VALUES"
                                 u" (?, ?, ?, 'Pop', '128', 'GER', 'Bonn', 'ger', 1, 0, 0, 0, 50)"_s,
                                 {nr, u"Alt %1"_s.arg(nr), u"http://127.0.0.1/alt/%1"_s.arg(nr)}));
    }
    QVERIFY(database.execute(u"INSERT INTO einstellungen (Revision, Datum) VALUES ('0', '')"_s));
    QVERIFY(database.execute(u"COMMIT"_s));
    QVERIFY(database.close());
}

QByteArray updateFile()
{
    QList<QStringList> stations;
    for (int nr = 1; nr <= Stations; ++nr)
        stations << QStringList{QString::number(nr), u"Neu %1"_s.arg(nr), u"http://127.0.0.1/neu/%1"_s.arg(nr),
                                u"Jazz"_s, u"AUT"_s, u"Wien"_s, u"ger"_s, u"192"_s, u"?"_s, QString()};
    return Website::updateFile(u"2"_s, u"09.10.2025"_s, stations);
}

QStringList integrityCheck(const QString &path)
{
    db::Database database;
    if (!database.open(path, db::Sharing::Exclusive, db::Access::ReadOnly))
        return {u"cannot open: "_s + database.lastError()};
    db::Recordset rs;
    if (!rs.open(database, u"SELECT * FROM pragma_integrity_check"_s, db::RecordsetKind::Snapshot))
        return {u"cannot check: "_s + rs.lastError()};
    QStringList out;
    for (; !rs.isEof(); (void)rs.moveNext())
        out << rs.value(0)->toString();
    return out;
}

const QStringList ListIndexes = {u"liste_bewertung"_s, u"liste_counter"_s, u"liste_order"_s, u"liste_zuletzt"_s};

QStringList indexNames(const QString &path)
{
    db::Database database;
    db::Recordset rs;
    if (!database.open(path, db::Sharing::Exclusive, db::Access::ReadOnly)
        || !rs.open(database, u"SELECT name FROM sqlite_schema WHERE type = 'index' ORDER BY name"_s,
                    db::RecordsetKind::Snapshot))
        return {u"cannot read the schema"_s};
    QStringList names;
    for (; !rs.isEof(); (void)rs.moveNext())
        names << rs.textOf(0).value_or(QString());
    return names;
}

// How many rows from row 1 on carry the new name; every row after them the old.
int storedPrefix(const QString &path)
{
    db::Database database;
    db::Recordset rs;
    if (!database.open(path, db::Sharing::Exclusive, db::Access::ReadOnly)
        || !rs.open(database, u"SELECT nr, SenderName FROM liste ORDER BY nr"_s, db::RecordsetKind::Snapshot))
        return -1;
    int prefix = 0;
    bool inPrefix = true;
    for (; !rs.isEof(); (void)rs.moveNext()) {
        const int nr = int(*rs.integerOf(0));
        const bool updated = rs.textOf(1) == u"Neu %1"_s.arg(nr);
        if (updated && !inPrefix)
            return -2; // a stored line after one that was lost
        if (updated)
            prefix = nr;
        inPrefix = inPrefix && updated;
    }
    return prefix;
}

} // namespace

class tst_CatalogueUpdateKill final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
        QVERIFY(db::testing::installFaultLayer());
    }

    void killedUpdateLeavesTheCatalogueAsItWas()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(u"list.tvl"_s);
        makeCatalogue(path);
        const QByteArray before = fileBytes(path);
        Website site;
        QVERIFY(site.start());
        site.setListUpdate(updateFile());
        const QString address = site.base() + u"/listupdate.txt"_s;

        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QCoreApplication::applicationDirPath() + u"/catalogue_update_helper"_s,
                     {path, address, u"hold-commit"_s});
        QVERIFY2(helper.waitForStarted(), qPrintable(helper.errorString()));

        // Killed once its commit has written the first of its pages.
        QStringList seen;
        bool held = false;
        while (!held) {
            if (!helper.canReadLine())
                QVERIFY2(helper.waitForReadyRead(120000),
                         qPrintable(u"waited for the update's commit to be held; the helper said: "_s
                                    + seen.join(u" | "_s)));
            while (helper.canReadLine()) {
                const QString output = QString::fromUtf8(helper.readLine()).trimmed();
                QVERIFY2(!output.startsWith(u"message"_s), qPrintable(output));
                held = held || output == u"held"_s;
                seen << output;
            }
        }
        helper.kill();
        QVERIFY(helper.waitForFinished(60000));
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
        // The kill caught the file half written, its journal beside it.
        QVERIFY(fileBytes(path) != before);
        QVERIFY(QFileInfo::exists(path + u"-journal"_s));

        // The next open, also one that only reads, finds the old catalogue.
        QCOMPARE(integrityCheck(path), QStringList{u"ok"_s});
        QVERIFY(!QFileInfo::exists(path + u"-journal"_s));
        QCOMPARE(settingsField(path, u"Revision"_s), u"0"_s);
        QCOMPARE(storedPrefix(path), 0);
        QCOMPARE(indexNames(path), ListIndexes);
        QVERIFY(fileBytes(path) == before);

        // The next update runs from the start and completes.
        setDatabasePath(path);
        paths().ListUpdateUrl = address;
        MessageLog log;
        QVERIFY(UpdateStationList(nullptr));
        QCOMPARE(log.texts(), QStringList{u"Die Senderliste wurde erfolgreich aktualisiert."_s});
        QCOMPARE(storedPrefix(path), Stations);
        QCOMPARE(settingsField(path, u"Revision"_s), u"2"_s);
        QCOMPARE(integrityCheck(path), QStringList{u"ok"_s});
        QCOMPARE(indexNames(path), ListIndexes);
    }

    // Cancelled while it stores its lines (held at its first write until
    // the cancel is in), the update keeps nothing of them.
    void cancelledUpdateKeepsNothing()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(u"list.tvl"_s);
        makeCatalogue(path);
        const QByteArray before = fileBytes(path);
        setDatabasePath(path);

        CatalogueUpdateJob job;
        QSignalSpy reached(&job, &CatalogueUpdateJob::lineReached);
        QSignalSpy finished(&job, &CatalogueUpdateJob::finished);
        db::testing::injectFault(db::testing::Fault::Hold);
        auto release = qScopeGuard([] { db::testing::injectFault(db::testing::Fault::None); });
        job.startWithText(QString::fromLatin1(updateFile()), u"0"_s);
        QVERIFY2(reached.wait(120000), "waited for the store's first line");
        job.cancel();
        db::testing::injectFault(db::testing::Fault::None);
        QVERIFY2(finished.wait(120000), "waited for the cancelled store to end");
        QCOMPARE(finished.first().first().value<UpdateResult>().end, UpdateEnd::Cancelled);

        QVERIFY(fileBytes(path) == before);
        QCOMPARE(integrityCheck(path), QStringList{u"ok"_s});
        QCOMPARE(settingsField(path, u"Revision"_s), u"0"_s);
        QCOMPARE(indexNames(path), ListIndexes);
    }
};

QTEST_MAIN(tst_CatalogueUpdateKill)
#include "tst_catalogueupdatekill.moc"
