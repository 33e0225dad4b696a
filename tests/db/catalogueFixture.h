/*
 * Builds small catalogue files for the tests and fills them with rows. station() gives a complete
 * liste row that callers adjust through overrides, and insertRow() turns any column map into one
 * parameterised INSERT. makeCatalogue() starts from the schema that createCatalogueFile() writes,
 * then adds the rows and a single einstellungen row. makeOlderBuildCatalogue() starts from an
 * empty file and creates the tables itself, with GERMAN collation on the text columns, before
 * filling all three tables. Both makers open the file exclusively for writing and close it at the
 * end, and any failed check returns from the helper early.
 */
#pragma once

// Small catalogue files for the tests: the real tables, a few rows.

#include "platform/db/catalogueschema.h"
#include "platform/db/database.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace fixture {

// A listed station row with every field set; overrides replace fields
// (an invalid QVariant stores Null).
inline QVariantMap station(int nr, const QString &name, const QVariantMap &overrides = {})
{
    QVariantMap row{{u"nr"_s, nr},
                    {u"SenderName"_s, name},
                    {u"SenderUrl"_s, u"http://127.0.0.1/stream%1"_s.arg(nr)},
                    {u"Genre"_s, u"Pop"_s},
                    {u"Bitrate"_s, u"128"_s},
                    {u"Land"_s, u"GER"_s},
                    {u"Ort"_s, u"Köln"_s},
                    {u"Sprache"_s, u"ger"_s},
                    {u"beschreibung"_s, u""_s},
                    {u"standard"_s, 1},
                    {u"Counter"_s, 0},
                    {u"bewertung"_s, 0},
                    {u"zuletzt"_s, u""_s},
                    {u"Favorit"_s, 0},
                    {u"Absenkung"_s, 50.0},
                    {u"SenderLink"_s, u"?"_s},
                    {u"SenderBild"_s, u""_s}};
    // insert() replaces a default that has the same key and adds any new key. This lets callers
    // set columns such as extra1 that only the older table has.
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// The column names come straight from the map keys, and the table name is spliced into the SQL
// text; only the values are bound. For example, {nr:1, Genre:"Pop"} on liste gives "INSERT INTO
// liste (Genre,nr) VALUES (?,?)", because QVariantMap iterates in key order.
inline bool insertRow(tonvista::db::Database &db, const QString &table, const QVariantMap &row)
{
    QStringList names;
    QStringList marks;
    QVariantList values;
    // Names, marks and values are appended in this one loop, so each placeholder stays aligned
    // with its column.
    for (auto it = row.begin(); it != row.end(); ++it) {
        names.append(it.key());
        marks.append(u"?"_s);
        values.append(it.value());
    }
    return db.execute(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table, names.join(u','), marks.join(u',')), values);
}

// Makes path a catalogue with these liste rows and one settings row.
inline void makeCatalogue(const QString &path, const QList<QVariantMap> &rows)
{
    QString error;
    // On failure, the error text filled in by createCatalogueFile becomes the test's failure
    // message.
    QVERIFY2(tonvista::db::createCatalogueFile(path, &error), qPrintable(error));
    tonvista::db::Database db;
    QVERIFY2(db.open(path, tonvista::db::Sharing::Exclusive, tonvista::db::Access::Writable),
             qPrintable(db.lastError()));
    for (const QVariantMap &row : rows)
        QVERIFY2(insertRow(db, u"liste"_s, row), qPrintable(db.lastError()));
    // The settings row is added after every station row, with Revision "0" and an empty Datum.
    QVERIFY(insertRow(db, u"einstellungen"_s, {{u"Revision"_s, u"0"_s}, {u"Datum"_s, u""_s}}));
    QVERIFY(db.close());
}

// The tables and index of "list.tvl" as builds before the sort key made
// them: every text column with the program's own collation.
inline void makeOlderBuildCatalogue(const QString &path, const QList<QVariantMap> &rows,
                                    const QList<QVariantMap> &settings, const QStringList &memo)
{
    // This creates a file with no tables, so the statements below alone decide the schema.
    QVERIFY(tonvista::db::Database::createFile(path));
    tonvista::db::Database db;
    QVERIFY(db.open(path, tonvista::db::Sharing::Exclusive, tonvista::db::Access::Writable));
    // The CHECKs keep nr within 16 bits, Counter and bewertung within 32 bits, and standard and
    // Favorit at 0 or 1. Rows outside these ranges make insertRow fail.
    static const char16_t *const statements[] = {
        u"CREATE TABLE liste ( nr INTEGER PRIMARY KEY CHECK (nr BETWEEN -32768 AND 32767),"
        u" SenderName TEXT COLLATE GERMAN, SenderUrl TEXT COLLATE GERMAN, Genre TEXT COLLATE GERMAN,"
        u" Bitrate TEXT COLLATE GERMAN, Land TEXT COLLATE GERMAN, Ort TEXT COLLATE GERMAN,"
        u" Sprache TEXT COLLATE GERMAN, beschreibung TEXT COLLATE GERMAN, standard INTEGER CHECK (standard IN (0, 1)),"
        u" Counter INTEGER CHECK (Counter BETWEEN -2147483648 AND 2147483647),"
        u" bewertung INTEGER CHECK (bewertung BETWEEN -2147483648 AND 2147483647), zuletzt TEXT COLLATE GERMAN,"
        u" Favorit INTEGER CHECK (Favorit IN (0, 1)), Absenkung REAL, SenderLink TEXT COLLATE GERMAN,"
        u" SenderBild TEXT COLLATE GERMAN, extra1 TEXT COLLATE GERMAN, extra2 TEXT COLLATE GERMAN,"
        u" Extra3 TEXT COLLATE GERMAN, Extra4 TEXT COLLATE GERMAN, Extra5 TEXT COLLATE GERMAN)",
        u"CREATE TABLE einstellungen ( M1 TEXT, M2 TEXT, M3 TEXT, M4 TEXT, M5 TEXT, M6 TEXT,"
        u" M1name TEXT COLLATE GERMAN, M2name TEXT COLLATE GERMAN, M3name TEXT COLLATE GERMAN,"
        u" M4name TEXT COLLATE GERMAN, M5name TEXT COLLATE GERMAN, M6name TEXT COLLATE GERMAN,"
        u" Datum TEXT, Revision TEXT, extra2 TEXT)",
        u"CREATE TABLE merkzettel (titel TEXT COLLATE GERMAN)",
        u"CREATE INDEX liste_list ON liste (SenderName, nr, SenderUrl, Bitrate, Land, Genre, Favorit,"
        u" beschreibung, bewertung)",
    };
    // The statements run in array order, so the index is created only after liste exists.
    for (const char16_t *sql : statements)
        QVERIFY2(db.execute(QString::fromUtf16(sql)), qPrintable(db.lastError()));
    for (const QVariantMap &row : rows)
        QVERIFY2(insertRow(db, u"liste"_s, row), qPrintable(db.lastError()));
    // The settings list may hold no rows or several.
    for (const QVariantMap &row : settings)
        QVERIFY2(insertRow(db, u"einstellungen"_s, row), qPrintable(db.lastError()));
    // Each title becomes its own merkzettel row, inserted in list order.
    for (const QString &titel : memo)
        QVERIFY2(insertRow(db, u"merkzettel"_s, {{u"titel"_s, titel}}), qPrintable(db.lastError()));
    QVERIFY(db.close());
}

} // namespace fixture
