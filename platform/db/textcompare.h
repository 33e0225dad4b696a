#pragma once

// The text rules of the catalogue queries, usable outside SQL too: the LIKE
// of the program's filters and search, and the German order of names.

#include <QStringView>

#include <string>

namespace tonvista::db {

// "*" stands for any text, "?" for one character; every other character
// matches itself without regard to case, umlauts included. A character
// after escape (when given) is taken literally.
[[nodiscard]] bool likeMatch(QStringView pattern, QStringView text, char32_t escape = 0);

// Order as a German reader expects: case is ignored and umlauts sort with
// their base letters ("ß" as "ss"); only texts equal under those rules are
// told apart, umlaut after base letter and then upper before lower, so that
// the order is total. Returns <0, 0 or >0.
[[nodiscard]] int germanCompare(QStringView a, QStringView b);

// The German order as bytes: texts compare as germanCompare does when their
// keys are compared byte by byte and, for equal keys, the texts themselves
// byte by byte as UTF-8. So a plain (binary) index on key and text holds the
// German order. The key of the empty text is empty; other keys are not.
[[nodiscard]] std::string germanSortKey(QStringView text);
void appendGermanSortKeyUtf8(const char *text, int size, std::string &out);

// The same rules on UTF-8, as the database calls them.
[[nodiscard]] bool likeMatchUtf8(const char *pattern, int patternSize, const char *text, int textSize,
                                 char32_t escape = 0);
[[nodiscard]] int germanCompareUtf8(const char *a, int aSize, const char *b, int bSize);

} // namespace tonvista::db
