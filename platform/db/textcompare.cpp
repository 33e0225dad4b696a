#include "platform/db/textcompare.h"

#include <QChar>
#include <QList>
#include <QString>

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace tonvista::db {
namespace {

// One matcher for both the byte path and the code point path: the classic
// backtracking to the last star, linear for patterns with one star.
template<typename Char, typename Fold>
bool wildcardMatch(const Char *p, std::size_t pn, const Char *t, std::size_t tn, Char escape, Fold fold)
{
    std::size_t pi = 0;
    std::size_t ti = 0;
    std::size_t starP = std::size_t(-1);
    std::size_t starT = 0;
    while (ti < tn) {
        if (pi < pn) {
            const Char pc = p[pi];
            if (escape && pc == escape && pi + 1 < pn) {
                if (fold(p[pi + 1]) == fold(t[ti])) {
                    pi += 2;
                    ++ti;
                    continue;
                }
            } else if (pc == Char('*')) {
                starP = pi++;
                starT = ti;
                continue;
            } else if (pc == Char('?') || fold(pc) == fold(t[ti])) {
                ++pi;
                ++ti;
                continue;
            }
        }
        if (starP == std::size_t(-1))
            return false;
        pi = starP + 1;
        ti = ++starT;
    }
    while (pi < pn && p[pi] == Char('*'))
        ++pi;
    return pi == pn;
}

char32_t foldCodePoint(char32_t c)
{
    return QChar::toCaseFolded(c);
}

unsigned char foldAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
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

std::string germanSortKey(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    std::string key;
    appendGermanSortKeyUtf8(utf8.constData(), int(utf8.size()), key);
    return key;
}

bool likeMatch(QStringView pattern, QStringView text, char32_t escape)
{
    const QList<uint> p = pattern.toUcs4();
    const QList<uint> t = text.toUcs4();
    return wildcardMatch<uint>(p.constData(), p.size(), t.constData(), t.size(), escape,
                               [](uint c) { return foldCodePoint(c); });
}

int germanCompare(QStringView a, QStringView b)
{
    const QByteArray ua = a.toUtf8();
    const QByteArray ub = b.toUtf8();
    return germanCompareUtf8(ua.constData(), int(ua.size()), ub.constData(), int(ub.size()));
}

bool likeMatchUtf8(const char *pattern, int patternSize, const char *text, int textSize, char32_t escape)
{
    if (isAscii(pattern, patternSize) && isAscii(text, textSize) && escape < 0x80) {
        const auto *p = reinterpret_cast<const unsigned char *>(pattern);
        const auto *t = reinterpret_cast<const unsigned char *>(text);
        return wildcardMatch<unsigned char>(p, std::size_t(patternSize), t, std::size_t(textSize),
                                            static_cast<unsigned char>(escape), foldAscii);
    }
    return likeMatch(QString::fromUtf8(pattern, patternSize), QString::fromUtf8(text, textSize), escape);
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
