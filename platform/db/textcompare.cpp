#include "platform/db/textcompare.h"

#include <QChar>
#include <QList>
#include <QString>

#include <algorithm>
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

// The primary key of a text: folded base letters. Decomposition gives the
// base letter of an umlaut or accent; "ß" folds to "ss" by itself.
void appendPrimary(std::u32string &out, char32_t c)
{
    const QString folded = QString::fromUcs4(&c, 1).toCaseFolded();
    for (const char32_t f : folded.toUcs4()) {
        const QString decomposed = QChar::decomposition(f);
        if (!decomposed.isEmpty() && QChar::decompositionTag(f) == QChar::Canonical)
            out.push_back(decomposed.at(0).unicode());
        else
            out.push_back(f);
    }
}

int compareSequences(const std::u32string &a, const std::u32string &b)
{
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

bool likeMatch(QStringView pattern, QStringView text, char32_t escape)
{
    const QList<uint> p = pattern.toUcs4();
    const QList<uint> t = text.toUcs4();
    return wildcardMatch<uint>(p.constData(), p.size(), t.constData(), t.size(), escape,
                               [](uint c) { return foldCodePoint(c); });
}

int germanCompare(QStringView a, QStringView b)
{
    std::u32string pa;
    std::u32string pb;
    const QList<uint> ua = a.toUcs4();
    const QList<uint> ub = b.toUcs4();
    for (const uint c : ua)
        appendPrimary(pa, c);
    for (const uint c : ub)
        appendPrimary(pb, c);
    if (const int c = compareSequences(pa, pb))
        return c;
    // Equal base letters: the folded text puts "a" before "ä".
    std::u32string fa;
    std::u32string fb;
    for (const uint c : ua)
        fa.push_back(foldCodePoint(c));
    for (const uint c : ub)
        fb.push_back(foldCodePoint(c));
    if (const int c = compareSequences(fa, fb))
        return c;
    // Only case left: upper case first, as the code points have it.
    const int c = QStringView(a).compare(b, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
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
    if (isAscii(a, aSize) && isAscii(b, bSize)) {
        // Same three levels as germanCompare: ASCII has no umlauts, so the
        // primary and secondary keys are both the lower-case text.
        const int n = std::min(aSize, bSize);
        for (int i = 0; i < n; ++i) {
            const unsigned char ca = foldAscii(static_cast<unsigned char>(a[i]));
            const unsigned char cb = foldAscii(static_cast<unsigned char>(b[i]));
            if (ca != cb)
                return ca < cb ? -1 : 1;
        }
        if (aSize != bSize)
            return aSize < bSize ? -1 : 1;
        for (int i = 0; i < n; ++i) {
            if (a[i] != b[i])
                return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
        }
        return 0;
    }
    return germanCompare(QString::fromUtf8(a, aSize), QString::fromUtf8(b, bSize));
}

} // namespace tonvista::db
