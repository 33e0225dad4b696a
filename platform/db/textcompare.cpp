#include "platform/db/textcompare.h"

#include <QChar>
#include <QList>
#include <QString>

#include <QByteArray>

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

// Walks a UTF-8 text as its sequence of primary code points.
class PrimaryWalk
{
public:
    PrimaryWalk(const char *s, int n)
        : m_s(reinterpret_cast<const unsigned char *>(s))
        , m_end(m_s + n)
    {
    }
    bool next(char32_t *out)
    {
        if (m_i >= m_p.n) {
            if (m_s >= m_end)
                return false;
            m_p = primaryOf(nextCodePoint(m_s, m_end));
            m_i = 0;
            if (m_p.n == 0)
                return next(out);
        }
        *out = m_p.c[m_i++];
        return true;
    }

private:
    const unsigned char *m_s;
    const unsigned char *m_end;
    Primary m_p{{0, 0}, 0};
    int m_i = 0;
};

template<typename Key>
int compareWalks(const char *a, int aSize, const char *b, int bSize, Key key)
{
    const auto *pa = reinterpret_cast<const unsigned char *>(a);
    const auto *pb = reinterpret_cast<const unsigned char *>(b);
    const auto *ea = pa + aSize;
    const auto *eb = pb + bSize;
    while (pa < ea && pb < eb) {
        const char32_t ca = key(nextCodePoint(pa, ea));
        const char32_t cb = key(nextCodePoint(pb, eb));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return (pa < ea) ? 1 : (pb < eb) ? -1 : 0;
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
    if (aSize == 0 || bSize == 0)
        return (aSize > 0) - (bSize > 0);
    // First the base letters without case; then, for texts equal there, the
    // letters folded ("a" before "ä"); then case (upper first).
    PrimaryWalk wa(a, aSize);
    PrimaryWalk wb(b, bSize);
    for (;;) {
        char32_t ca = 0;
        char32_t cb = 0;
        const bool ha = wa.next(&ca);
        const bool hb = wb.next(&cb);
        if (!ha || !hb) {
            if (ha != hb)
                return ha ? 1 : -1;
            break;
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (const int c = compareWalks(a, aSize, b, bSize, foldCodePoint))
        return c;
    return compareWalks(a, aSize, b, bSize, [](char32_t c) { return c; });
}

} // namespace tonvista::db
