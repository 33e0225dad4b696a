#pragma once

// The tables of "list.tvl" and "listdefault.tvl", for the tools and tests
// that make such files.

#include <QString>

namespace tonvista::db {

class Database;

// Creates the tables liste, einstellungen and merkzettel in an open,
// writable, empty database.
[[nodiscard]] bool createCatalogueTables(Database &database);

// Makes a new catalogue file at path with its tables and nothing in them.
[[nodiscard]] bool createCatalogueFile(const QString &path, QString *error = nullptr);

} // namespace tonvista::db
