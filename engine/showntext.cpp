#include "engine/showntext.h"

#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace tonvista {
namespace {

// Where a text longer than limit is cut: at limit when that is a grapheme
// boundary, else at the boundary before it; a single grapheme longer than
// limit is cut between code points.
qsizetype cutPosition(QStringView text, qsizetype limit)
{
    // A boundary depends on the characters just before and after it: the
    // finder sees the kept part and one character more.
    const QStringView around = text.first(std::min(text.size(), limit + 2));
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, around);
    graphemes.setPosition(limit);
    if (graphemes.isAtBoundary())
        return limit;
    const qsizetype before = graphemes.toPreviousBoundary();
    if (before > 0)
        return before;
    return text[limit - 1].isHighSurrogate() && text[limit].isLowSurrogate() ? limit - 1 : limit;
}

} // namespace

QString shownText(QStringView text, qsizetype limit)
{
    if (text.size() <= limit)
        return text.toString();
    if (limit <= 0)
        return u"\u2026"_s;
    return text.first(cutPosition(text, limit)).toString() + u'\u2026';
}

QString plainToolTip(QStringView text)
{
    if (text.isEmpty())
        return {};
    const QString shown = shownText(text);
    QString tip;
    tip.reserve(shown.size() + 16);
    tip += u"<qt>"_s;
    bool afterBlank = true; // a blank at the start of a line would vanish too
    for (const QChar c : shown) {
        switch (c.unicode()) {
        case u'<': tip += u"&lt;"_s; break;
        case u'>': tip += u"&gt;"_s; break;
        case u'&': tip += u"&amp;"_s; break;
        case u'"': tip += u"&quot;"_s; break;
        case u'\n': tip += u"<br>"_s; break;
        case u' ': tip += afterBlank ? u"&nbsp;"_s : u" "_s; break;
        default: tip += c; break;
        }
        afterBlank = c == u' ' || c == u'\n';
    }
    tip += u"</qt>"_s;
    return tip;
}

} // namespace tonvista
