#pragma once

// The text rules of the catalogue queries, usable outside SQL too: the LIKE
// of the program's filters and search, and the German order of names.

#include <QStringView>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tonvista::db {

// A LIKE pattern of the program's queries, read once: "*" stands for any
// text, "?" for one character, "#" for one digit, "[...]" for one character
// of a list ("[!...]" for one that is not in it; "a-z" is a range of base
// letters, so it takes "Ä"; "-" first or last is itself; "[]" stands for
// nothing). Every other character matches itself without regard to case,
// umlauts included. A character after escape (when given) is taken as it
// is. An unclosed "[" or a descending range is no pattern.
class LikePattern final
{
public:
    [[nodiscard]] static std::optional<LikePattern> compile(const char *utf8, int size, char32_t escape = 0);
    [[nodiscard]] static std::optional<LikePattern> compile(QStringView pattern, char32_t escape = 0);

    [[nodiscard]] bool matches(const char *utf8, int size) const;
    [[nodiscard]] bool matches(QStringView text) const;

private:
    struct Token {
        enum Kind : unsigned char { Literal, AnyOne, Digit, Star, Class } kind;
        char32_t c; // a literal, folded
        int cls;    // index into m_classes
    };
    struct ClassItem {
        char32_t lo; // a folded character, or the base letters of a range
        char32_t hi;
        bool range;
    };
    struct CharClass {
        std::vector<ClassItem> items;
        bool negated = false;
    };

    LikePattern() = default;
    bool readClass(const unsigned char *&s, const unsigned char *end);
    [[nodiscard]] bool matchesOne(const Token &token, char32_t c) const;
    [[nodiscard]] bool containsNeedle(const unsigned char *t, const unsigned char *end) const;
    [[nodiscard]] bool needleFollows(const unsigned char *u, const unsigned char *end) const;

    std::vector<Token> m_tokens;
    std::vector<CharClass> m_classes;
    std::vector<char32_t> m_needle; // the text of "*text*", folded
    // Its first character's bytes in both cases, each repeated over a word
    // (0 when it is not ASCII).
    unsigned char m_lower = 0;
    unsigned char m_upper = 0;
    std::uint64_t m_lowerBytes = 0;
    std::uint64_t m_upperBytes = 0;
};

// LikePattern in one call; false for a text that is no pattern.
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

// Characters of a station name that its stored key is made from and that
// the list's indexes hold: a name of megabytes costs no more than one of
// this length. Names equal in these characters order by their tie-breakers.
inline constexpr int NameKeyCharacters = 1024;

// The bytes of the first characters of UTF-8 text, counted as SQLite's
// substr() counts them (a byte that does not continue a character starts
// one; a zero byte ends the text), so that a key made from them is the key
// of substr(text, 1, n).
[[nodiscard]] int utf8PrefixBytes(const char *text, int size, int characters);

// germanSortKey of a name's first NameKeyCharacters characters: the key the
// catalogue stores with it.
void appendNameKeyUtf8(const char *text, int size, std::string &out);

// germanCompare on UTF-8, as the database calls it.
[[nodiscard]] int germanCompareUtf8(const char *a, int aSize, const char *b, int bSize);

} // namespace tonvista::db
