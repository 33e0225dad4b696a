#pragma once

// The tables of "list.tvl" and "listdefault.tvl": how they are made, how a
// file of an older build is brought to the present form, and how the
// program's queries on them are read.
//
// The file is plain SQLite that any SQLite tool can read and write: no
// collation, function or trigger of the program is stored in it. The German
// order of station names comes from the column SortKey, which our layer
// writes with every name (the key of its start, appendNameKeyUtf8,
// textcompare.h) and indexes together with the name's start; "ORDER BY
// sendername" in a query of ours is read as the order of that index
// (translateQuery).

#include <QString>
#include <QStringView>

#include <functional>

namespace tonvista::db {

class Database;

// The key column of liste.
inline constexpr char16_t SortKeyColumn[] = u"SortKey";

// The start of the station name that the list's indexes hold, its first
// NameKeyCharacters characters (textcompare.h), as a query names it: a list
// read that takes the name so reads it from the index alone, and reads no
// more of a long name than that. A list row shows less.
[[nodiscard]] QString listedNameColumn();

// Creates the tables liste, einstellungen and merkzettel in an open,
// writable, empty database.
[[nodiscard]] bool createCatalogueTables(Database &database);

// Makes a new catalogue file at path with its tables and nothing in them.
[[nodiscard]] bool createCatalogueFile(const QString &path, QString *error = nullptr);

// What the database layer does with every catalogue it opens; the layer
// calls these itself.
namespace catalogue_form {

// True when the file holds liste with its SortKey column.
[[nodiscard]] bool hasSortKey(Database &database);

// A file of an older build (liste without SortKey, text columns with the
// program's own collation) gets the present tables, every row kept with its row id, in
// one transaction. False when it is not a catalogue of that form or the
// change failed; the file is then as it was.
bool upgrade(Database &database);

// Makes this connection write the key with every name it stores (the
// program's writes), and gives the file the list's indexes when it lacks
// them; indexes of an older build are made anew, after the keys of long
// names (refreshSortKeys).
void keepSortKeys(Database &database);

// For a writer that stores each name's key in the statement that stores the
// name (RowUpdate): the connection stops keying updated names itself, which
// costs as much as the row write, until keepSortKeys() again.
void leaveUpdatedNamesToTheWriter(Database &database);

// For a writer about to rewrite most rows: the list's indexes cost more to
// keep up row by row than to make anew once the rows are written. Drops
// them one by one, each in a commit of its own, with between() run after
// each; the connection must be in no transaction. The list reads its rows
// without them (slowly) until createListIndexes(), which every open for
// writing runs too, so a writer killed in between leaves them out only
// until the file's next writable open.
[[nodiscard]] bool dropListIndexes(Database &database, const std::function<void()> &between);

// Makes the list's indexes the file lacks, each in a commit of its own.
[[nodiscard]] bool createListIndexes(Database &database);

// Writes the key of every row whose key does not belong to its name, such
// as rows another tool stored. -1 on failure, else the rows re-keyed.
[[nodiscard]] qint64 refreshSortKeys(Database &database);

// The program's queries as the indexes read them: "ORDER BY sendername"
// (ASC or DESC, bare or quoted, also as liste.sendername) becomes the order
// of the name index (names equal in their listed start by their numbers), and "sendername <> ''" the test the indexes lead with
// (the same rows). Everything else stays as written.
[[nodiscard]] QString translateQuery(const QString &sql);

// The program's queries on a file of the form before SortKey, whose names
// sort by the program's collation: the listed name read as
// "listedNameColumn() AS SenderName" becomes the name itself, which such a
// file's "ORDER BY sendername" then names (the alias would sort without
// the collation).
[[nodiscard]] QString translateOlderFormQuery(const QString &sql);

} // namespace catalogue_form

} // namespace tonvista::db
