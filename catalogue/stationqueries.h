#pragma once

// The queries behind the list's filter, genre, country, order and search
// boxes. Each reads only the fields the row fill shows; every text of the
// user or of a box is a bound value, never part of the query text. LIKE is
// the program's own (platform/db/textcompare.h): "*" any text, "?" one
// character, "#" one digit, "[...]" a character list.

#include <QString>
#include <QVariantList>

#include <optional>

namespace tonvista {

struct ListQuery {
    QString sql;
    QVariantList params;
    // The full list by name: the current station's row is selected after
    // it, while no row is highlighted after any other list.
    bool fullListByName = false;
};

// Every named station by name.
[[nodiscard]] ListQuery fullListQuery();

// The filter box's entries ("Filtern" is the full list); nullopt for a text
// that is none of them.
[[nodiscard]] std::optional<ListQuery> filterQuery(const QString &entry);

// The stations whose genre or country holds the text anywhere.
[[nodiscard]] ListQuery genreQuery(const QString &genre);
[[nodiscard]] ListQuery countryQuery(const QString &code);

// The order box's entries; nullopt for a text that is none of them.
[[nodiscard]] std::optional<ListQuery> sortQuery(const QString &entry);

// The stations whose name, genre, city or comment holds the text anywhere;
// wildcards in it keep their meaning.
[[nodiscard]] ListQuery searchQuery(const QString &text);

} // namespace tonvista
