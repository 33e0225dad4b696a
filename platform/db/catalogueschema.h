#pragma once

// The tables of "list.tvl" and "listdefault.tvl", for the tools and tests
// that make such files.

#include <QString>

namespace tonvista::db {

class Database;

// Creates the tables liste, einstellungen and merkzettel in an open,
// writable, empty database.
[[nodiscard]] bool createCatalogueTables(Database &database);

// Gives a catalogue made by an older build the indexes of the present
// tables, in an open, writable database. Only speed depends on them: a
// file without liste, or one that cannot take them now, is left as it is.
void addCatalogueIndexes(Database &database);

// Makes a new catalogue file at path with its tables and nothing in them.
[[nodiscard]] bool createCatalogueFile(const QString &path, QString *error = nullptr);

} // namespace tonvista::db
