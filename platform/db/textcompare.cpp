#include "platform/db/textcompare.h"

#include <QChar>
#include <QList>
#include <QString>

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace tonvista::db {
namespace {

constexpr std::uint64_t EveryByte = 0x0101010101010101u;
constexpr std::uint64_t HighBits = 0x8080808080808080u;

unsigned char foldAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Latin letters cover nearly every name; their folds are looked up.
const std::array<char32_t, 0x250> FoldTable = [] {
    std::array<char32_t, 0x250> t{};
    for (char32_t i = 0; i < t.size(); ++i)
        t[i] = QChar::toCaseFolded(i);
    return t;
}();

char32_t foldCodePoint(char32_t c)
{
    return c < FoldTable.size() ? FoldTable[c] : QChar::toCaseFolded(c);
}


bool isAscii(const char *s, int n)
{
    return std::all_of(s, s + n, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Decodes one code point of UTF-8; malformed bytes stand for themselves.
char32_t nextCodePoint(const unsigned char *&s, const unsigned char *end)
{
    const unsigned char b = *s++;
    if (b < 0x80)
        return b;
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t c = b & (0x3F >> extra);
    if (extra == 0 || end - s < extra)
        return b;
    for (; extra > 0; --extra) {
        if ((*s & 0xC0) != 0x80)
            return b;
        c = (c << 6) | (*s++ & 0x3F);
    }
    return c;
}

// One code point of UTF-8, the plain ASCII byte without a call.
inline char32_t readCodePoint(const unsigned char *&s, const unsigned char *end)
{
    return *s < 0x80 ? char32_t(*s++) : nextCodePoint(s, end);
}

// The same, folded.
inline char32_t readFolded(const unsigned char *&s, const unsigned char *end)
{
    const unsigned char b = *s;
    if (b < 0x80) {
        ++s;
        return foldAscii(b);
    }
    return foldCodePoint(nextCodePoint(s, end));
}

// The primary key of a character: folded to lower case, then its base
// letter ("Ä" gives "a"); "ß" folds to "ss". At most two code points.
struct Primary {
    char32_t c[2];
    int n;
};

Primary computePrimary(char32_t c)
{
    Primary p{{0, 0}, 0};
    const QString folded = QString::fromUcs4(&c, 1).toCaseFolded();
    for (const char32_t f : folded.toUcs4()) {
        if (p.n == 2)
            break;
        const QString decomposed = QChar::decomposition(f);
        p.c[p.n++] = (!decomposed.isEmpty() && QChar::decompositionTag(f) == QChar::Canonical)
                         ? char32_t(decomposed.at(0).unicode())
                         : f;
    }
    return p;
}

Primary primaryOf(char32_t c)
{
    if (c < 0x80)
        return Primary{{foldAscii(static_cast<unsigned char>(c)), 0}, 1};
    // Latin letters cover nearly every name; their keys are worked out once.
    static const std::vector<Primary> table = [] {
        std::vector<Primary> t(0x250);
        for (char32_t i = 0; i < 0x250; ++i)
            t[i] = computePrimary(i);
        return t;
    }();
    return c < 0x250 ? table[c] : computePrimary(c);
}

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The key's own separator is the byte 1; characters below it count as 2.
char32_t keyCharacter(char32_t c)
{
    return c < 2 ? 2 : c;
}

// Both keys of a text for the comparison, in buffers kept per thread.
struct KeyPair {
    std::string a;
    std::string b;
};

KeyPair &scratchKeys()
{
    thread_local KeyPair keys;
    return keys;
}

} // namespace

void appendGermanSortKeyUtf8(const char *text, int size, std::string &out)
{
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    const auto *end = s + size;
    if (isAscii(text, size)) {
        // Every character is its own base letter: the key is the text in
        // lower case.
        for (; s < end; ++s)
            out += char(keyCharacter(foldAscii(*s)));
        return;
    }
    // The base letters first. Then, for each character, whether it is
    // plain (2) or which folded letter it is (3 and the letter), which puts
    // "a" before "ä" and "ss" before "ß"; plain characters at the end say
    // nothing and are left out, and so is the whole part when all are.
    thread_local std::string accents;
    accents.clear();
    std::size_t told = 0;
    while (s < end) {
        const char32_t c = nextCodePoint(s, end);
        const Primary p = primaryOf(c);
        const char32_t folded = foldCodePoint(c);
        for (int i = 0; i < p.n; ++i)
            appendUtf8(out, keyCharacter(p.c[i]));
        if (p.n == 1 && p.c[0] == folded) {
            accents += char(2);
        } else {
            accents += char(3);
            appendUtf8(accents, keyCharacter(folded));
            told = accents.size();
        }
    }
    if (told == 0)
        return;
    out += char(1);
    out.append(accents, 0, told);
}

int utf8PrefixBytes(const char *text, int size, int characters)
{
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    int i = 0;
    // substr() also ends the text at a zero byte.
    for (; i < size && s[i] != 0 && characters > 0; --characters) {
        if (s[i++] >= 0xC0) {
            while (i < size && (s[i] & 0xC0) == 0x80)
                ++i;
        }
    }
    return i;
}

void appendNameKeyUtf8(const char *text, int size, std::string &out)
{
    appendGermanSortKeyUtf8(text, utf8PrefixBytes(text, size, NameKeyCharacters), out);
}

std::string germanSortKey(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    std::string key;
    appendGermanSortKeyUtf8(utf8.constData(), int(utf8.size()), key);
    return key;
}

int germanCompare(QStringView a, QStringView b)
{
    const QByteArray ua = a.toUtf8();
    const QByteArray ub = b.toUtf8();
    return germanCompareUtf8(ua.constData(), int(ua.size()), ub.constData(), int(ub.size()));
}

std::optional<LikePattern> LikePattern::compile(const char *utf8, int size, char32_t escape)
{
    LikePattern pattern;
    const auto *s = reinterpret_cast<const unsigned char *>(utf8);
    const auto *end = s + size;
    while (s < end) {
        const char32_t c = nextCodePoint(s, end);
        if (escape && c == escape && s < end) {
            pattern.m_tokens.push_back({Token::Literal, foldCodePoint(nextCodePoint(s, end)), 0});
        } else if (c == U'*') {
            // Stars in a row are one star.
            if (pattern.m_tokens.empty() || pattern.m_tokens.back().kind != Token::Star)
                pattern.m_tokens.push_back({Token::Star, 0, 0});
        } else if (c == U'?') {
            pattern.m_tokens.push_back({Token::AnyOne, 0, 0});
        } else if (c == U'#') {
            pattern.m_tokens.push_back({Token::Digit, 0, 0});
        } else if (c == U'[') {
            if (!pattern.readClass(s, end))
                return std::nullopt;
        } else {
            pattern.m_tokens.push_back({Token::Literal, foldCodePoint(c), 0});
        }
    }
    const auto &tokens = pattern.m_tokens;
    const bool aroundText = tokens.size() >= 3 && tokens.front().kind == Token::Star && tokens.back().kind == Token::Star
                            && std::all_of(tokens.begin() + 1, tokens.end() - 1,
                                           [](const Token &t) { return t.kind == Token::Literal; });
    if (aroundText) {
        for (auto it = tokens.begin() + 1; it != tokens.end() - 1; ++it)
            pattern.m_needle.push_back(it->c);
        // The bytes of the first character in both cases, when it is
        // ASCII: other ASCII bytes pass without decoding or folding.
        const char32_t first = pattern.m_needle.front();
        pattern.m_lower = static_cast<unsigned char>(first < 0x80 ? first : 0);
        pattern.m_upper = static_cast<unsigned char>(
            pattern.m_lower >= 'a' && pattern.m_lower <= 'z' ? pattern.m_lower - ('a' - 'A') : pattern.m_lower);
        pattern.m_lowerBytes = EveryByte * pattern.m_lower;
        pattern.m_upperBytes = EveryByte * pattern.m_upper;
    }
    return pattern;
}

std::optional<LikePattern> LikePattern::compile(QStringView pattern, char32_t escape)
{
    const QByteArray utf8 = pattern.toUtf8();
    return compile(utf8.constData(), int(utf8.size()), escape);
}

bool LikePattern::readClass(const unsigned char *&s, const unsigned char *end)
{
    CharClass cls;
    if (s < end && *s == '!') {
        cls.negated = true;
        ++s;
    }
    std::vector<char32_t> chars;
    bool closed = false;
    while (s < end) {
        const char32_t c = nextCodePoint(s, end);
        if (c == U']') {
            closed = true;
            break;
        }
        chars.push_back(c);
    }
    if (!closed)
        return false;
    if (chars.empty() && !cls.negated)
        return true; // "[]" stands for the empty text
    for (std::size_t i = 0; i < chars.size(); ++i) {
        // A "-" between two characters makes a range; first or last it is itself.
        if (i + 2 < chars.size() && chars[i + 1] == U'-') {
            const char32_t lo = primaryOf(chars[i]).c[0];
            const char32_t hi = primaryOf(chars[i + 2]).c[0];
            if (hi < lo)
                return false; // a range must ascend
            cls.items.push_back({lo, hi, true});
            i += 2;
        } else {
            cls.items.push_back({foldCodePoint(chars[i]), 0, false});
        }
    }
    m_tokens.push_back({Token::Class, 0, int(m_classes.size())});
    m_classes.push_back(std::move(cls));
    return true;
}

bool LikePattern::matchesOne(const Token &token, char32_t c) const
{
    switch (token.kind) {
    case Token::Literal:
        return foldCodePoint(c) == token.c;
    case Token::AnyOne:
        return true;
    case Token::Digit:
        return c >= U'0' && c <= U'9';
    case Token::Class: {
        const CharClass &cls = m_classes[std::size_t(token.cls)];
        const char32_t folded = foldCodePoint(c);
        const char32_t base = primaryOf(c).c[0];
        bool in = false;
        for (const ClassItem &item : cls.items) {
            if (item.range ? (base >= item.lo && base <= item.hi) : folded == item.lo) {
                in = true;
                break;
            }
        }
        return in != cls.negated;
    }
    case Token::Star:
        break;
    }
    return false;
}

bool LikePattern::needleFollows(const unsigned char *u, const unsigned char *end) const
{
    for (std::size_t i = 1; i < m_needle.size(); ++i) {
        if (u >= end || readFolded(u, end) != m_needle[i])
            return false;
    }
    return true;
}

namespace {

// Whether one of the eight bytes of w is one of the bytes repeated in
// lowerBytes and upperBytes, or is not ASCII. The test may say so of a
// word that has none, never the other way round.
inline bool mayHold(std::uint64_t w, std::uint64_t lowerBytes, std::uint64_t upperBytes)
{
    const auto zeroByte = [](std::uint64_t x) { return (x - EveryByte) & ~x & HighBits; };
    return (zeroByte(w ^ lowerBytes) | zeroByte(w ^ upperBytes) | (w & HighBits)) != 0;
}

inline std::uint64_t load32(const unsigned char *p)
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A word that holds every byte of the n (1 to 8) at t, some of them twice
// and the rest zero bytes, from at most three loads.
inline std::uint64_t wordOf(const unsigned char *t, std::ptrdiff_t n)
{
    if (n == 8) {
        std::uint64_t w;
        std::memcpy(&w, t, sizeof w);
        return w;
    }
    if (n >= 4)
        return load32(t) | load32(t + n - 4) << 32;
    return std::uint64_t(t[0]) | std::uint64_t(t[n / 2]) << 8 | std::uint64_t(t[n - 1]) << 16;
}

} // namespace

bool LikePattern::containsNeedle(const unsigned char *t, const unsigned char *end) const
{
    // Eight bytes at a time, and the bytes of a word one by one only when
    // one of them may begin the needle. The zero bytes of a short word
    // count only for a first character that is not ASCII (m_lower 0).
    while (t < end) {
        const std::ptrdiff_t step = std::min<std::ptrdiff_t>(end - t, 8);
        if (!mayHold(wordOf(t, step), m_lowerBytes, m_upperBytes)) {
            t += step;
            continue;
        }
        // A character may run past the word.
        for (const unsigned char *stop = t + step; t < stop;) {
            const unsigned char b = *t;
            if (b < 0x80) {
                ++t;
                if ((b == m_lower || b == m_upper) && m_lower && needleFollows(t, end))
                    return true;
                continue;
            }
            if (foldCodePoint(nextCodePoint(t, end)) == m_needle.front() && needleFollows(t, end))
                return true;
        }
    }
    return false;
}

bool LikePattern::matches(const char *utf8, int size) const
{
    const auto *t = reinterpret_cast<const unsigned char *>(utf8);
    const auto *end = t + size;
    // The search's own pattern, any text around a text, is a plain search.
    if (!m_needle.empty())
        return containsNeedle(t, end);
    // The classic walk that goes back to the last star: every other token
    // takes exactly one character.
    const std::size_t n = m_tokens.size();
    std::size_t pi = 0;
    std::size_t starP = std::size_t(-1);
    const unsigned char *starT = nullptr;
    while (t < end) {
        if (pi < n && m_tokens[pi].kind == Token::Star) {
            starP = pi++;
            starT = t;
            continue;
        }
        const unsigned char *next = t;
        const char32_t c = readCodePoint(next, end);
        if (pi < n && matchesOne(m_tokens[pi], c)) {
            ++pi;
            t = next;
            continue;
        }
        if (starP == std::size_t(-1))
            return false;
        pi = starP + 1;
        (void)nextCodePoint(starT, end);
        t = starT;
    }
    while (pi < n && m_tokens[pi].kind == Token::Star)
        ++pi;
    return pi == n;
}

bool LikePattern::matches(QStringView text) const
{
    const QByteArray utf8 = text.toUtf8();
    return matches(utf8.constData(), int(utf8.size()));
}

bool likeMatch(QStringView pattern, QStringView text, char32_t escape)
{
    const auto compiled = LikePattern::compile(pattern, escape);
    return compiled && compiled->matches(text);
}

int germanCompareUtf8(const char *a, int aSize, const char *b, int bSize)
{
    // The order of the keys; texts of one key by their characters, which
    // puts upper case first.
    KeyPair &keys = scratchKeys();
    keys.a.clear();
    keys.b.clear();
    appendGermanSortKeyUtf8(a, aSize, keys.a);
    appendGermanSortKeyUtf8(b, bSize, keys.b);
    if (const int c = keys.a.compare(keys.b))
        return c < 0 ? -1 : 1;
    const int common = std::min(aSize, bSize);
    if (const int c = std::memcmp(a, b, std::size_t(common)))
        return c < 0 ? -1 : 1;
    return (aSize > bSize) - (aSize < bSize);
}

} // namespace tonvista::db
