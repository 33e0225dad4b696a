#pragma once

// The browser benchmarks' catalogue: 30,000 generated stations, the same in
// every run (names of two words and a number, one or two genres, cities,
// countries, bit rates, comments, play counts and dates, a few own stations
// and favourites).

#include <QString>

namespace tonvista::bench {

constexpr int Stations = 30000;

// Writes the catalogue file at path; false when any step fails.
[[nodiscard]] bool makeCatalogue(const QString &path);

// The same rows read the way to read, their fields taken and dropped; the
// rows read, or -1 when the query cannot be read.
[[nodiscard]] qsizetype readOnly(const QString &sql, const QVariantList &params);

} // namespace tonvista::bench
