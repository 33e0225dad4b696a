#include "platform/db/catalogueschema.h"

#include "platform/db/database.h"

using namespace Qt::StringLiterals;

namespace tonvista::db {
namespace {

// The station list reads every named row in name order: an index on the
// name that also holds every field the list shows serves it without a sort
// and without a lookup in the table per row. nr comes second so that rows
// of equal names keep the order of their numbers.
constexpr char16_t ListIndexStatement[] =
    u"CREATE INDEX IF NOT EXISTS liste_list ON liste"
    u" (SenderName, nr, SenderUrl, Bitrate, Land, Genre, Favorit, beschreibung, bewertung)";

} // namespace

bool createCatalogueTables(Database &database)
{
    // Texts order with the German collation wherever the program sorts or
    // compares them. Booleans are 0/1, nr is the row id and stays a 16-bit
    // number.
    static const char16_t *const statements[] = {
        u"CREATE TABLE liste ("
        u" nr INTEGER PRIMARY KEY CHECK (nr BETWEEN -32768 AND 32767),"
        u" SenderName TEXT COLLATE GERMAN,"
        u" SenderUrl TEXT COLLATE GERMAN,"
        u" Genre TEXT COLLATE GERMAN,"
        u" Bitrate TEXT COLLATE GERMAN,"
        u" Land TEXT COLLATE GERMAN,"
        u" Ort TEXT COLLATE GERMAN,"
        u" Sprache TEXT COLLATE GERMAN,"
        u" beschreibung TEXT COLLATE GERMAN,"
        u" standard INTEGER CHECK (standard IN (0, 1)),"
        u" Counter INTEGER CHECK (Counter BETWEEN -2147483648 AND 2147483647),"
        u" bewertung INTEGER CHECK (bewertung BETWEEN -2147483648 AND 2147483647),"
        u" zuletzt TEXT COLLATE GERMAN,"
        u" Favorit INTEGER CHECK (Favorit IN (0, 1)),"
        u" Absenkung REAL,"
        u" SenderLink TEXT COLLATE GERMAN,"
        u" SenderBild TEXT COLLATE GERMAN,"
        u" extra1 TEXT COLLATE GERMAN,"
        u" extra2 TEXT COLLATE GERMAN,"
        u" Extra3 TEXT COLLATE GERMAN,"
        u" Extra4 TEXT COLLATE GERMAN,"
        u" Extra5 TEXT COLLATE GERMAN)",
        u"CREATE TABLE einstellungen ("
        u" M1 TEXT, M2 TEXT, M3 TEXT, M4 TEXT, M5 TEXT, M6 TEXT,"
        u" M1name TEXT COLLATE GERMAN, M2name TEXT COLLATE GERMAN, M3name TEXT COLLATE GERMAN,"
        u" M4name TEXT COLLATE GERMAN, M5name TEXT COLLATE GERMAN, M6name TEXT COLLATE GERMAN,"
        u" Datum TEXT, Revision TEXT, extra2 TEXT)",
        u"CREATE TABLE merkzettel (titel TEXT COLLATE GERMAN)",
    };
    for (const char16_t *sql : statements) {
        if (!database.execute(QString::fromUtf16(sql)))
            return false;
    }
    return database.execute(QString::fromUtf16(ListIndexStatement));
}

void addCatalogueIndexes(Database &database)
{
    // Both statements are no-ops, without a write, once the file has the
    // index. Files of older builds have a name index instead, which the
    // list index makes redundant.
    if (database.execute(QString::fromUtf16(ListIndexStatement)))
        (void)database.execute(u"DROP INDEX IF EXISTS liste_sendername"_s);
}

bool createCatalogueFile(const QString &path, QString *error)
{
    if (!Database::createFile(path, error))
        return false;
    Database database;
    if (!database.open(path, Sharing::Exclusive, Access::Writable) || !createCatalogueTables(database)) {
        if (error)
            *error = database.lastError();
        database.close();
        return false;
    }
    if (!database.closeAsSingleFile()) {
        if (error)
            *error = database.lastError();
        return false;
    }
    return true;
}

} // namespace tonvista::db
