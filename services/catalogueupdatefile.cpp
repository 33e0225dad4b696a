/*
 * Parses the catalogue update text into a header and station lines without copying each line. read
 * keeps the whole text and the position of every LF, and piece slices the text between two of them
 * on demand. The header's first two separator fields become the revision and date. stationLine
 * splits one piece into fields, checks the row number and pads a short bit rate. trimSpaces serves
 * both and strips only U+0020, so a CR before the LF stays in the line's last field.
 */
#include "services/catalogueupdatefile.h"

#include <QList>

#include <algorithm>

namespace tonvista {
namespace {

// The key is a 16-bit signed integer: every number of its range names a
// row that may be there.
std::optional<qint16> stationNumber(QStringView field)
{
    const bool negative = field.startsWith(u'-');
    const QStringView digits = negative ? field.sliced(1) : field;
    if (digits.isEmpty())
        return std::nullopt;
    int value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Clamping at 100000 keeps value*10 from overflowing on a long run of digits; any clamped
        // value lies outside the qint16 range and is refused below, e.g. "99999999" ends at 100000
        // and gives nothing.
        value = std::min(value * 10 + (c.unicode() - u'0'), 100000);
    }
    if (negative)
        value = -value;
    // Checked after the sign is applied, so "-32768" passes while "32768" is refused.
    if (value < -32768 || value > 32767)
        return std::nullopt;
    return qint16(value);
}

// The list compares bit rates as texts: "96" must read as "096".
QString paddedBitrate(QStringView field)
{
    const bool digits = std::all_of(field.begin(), field.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // "7" becomes "007" and "96" becomes "096"; an empty field, three or more digits, or any
    // non-digit pass unchanged.
    if (digits && (field.size() == 1 || field.size() == 2))
        return QString(3 - field.size(), u'0') + field;
    return field.toString();
}

} // namespace

QStringView trimSpaces(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.sliced(begin, end - begin);
}

std::optional<CatalogueUpdateFile> CatalogueUpdateFile::read(QString text)
{
    CatalogueUpdateFile file;
    file.m_text = std::move(text);
    for (qsizetype at = file.m_text.indexOf(u'\n'); at >= 0; at = file.m_text.indexOf(u'\n', at + 1))
        file.m_lineFeeds.push_back(at);
    // Fewer than two LFs means fewer than three pieces, e.g. "a\nb" has one LF and is refused.
    if (file.m_lineFeeds.size() < 2)
        return std::nullopt;

    const QStringView header = trimSpaces(file.piece(0));
    const qsizetype separator = header.indexOf(FieldSeparator);
    if (separator < 0)
        return std::nullopt;
    // Only the revision is trimmed; the date ends at the next separator or the header's end and
    // keeps its spaces.
    file.m_revision = trimSpaces(header.left(separator)).toString();
    const qsizetype dateEnd = header.indexOf(FieldSeparator, separator + 1);
    file.m_date = header.sliced(separator + 1, (dateEnd < 0 ? header.size() : dateEnd) - separator - 1).toString();
    return file;
}

qsizetype CatalogueUpdateFile::lineCount() const
{
    // n LFs give n+1 pieces; dropping the header and the last two leaves n-2, e.g. 5 LFs give
    // station pieces 1 to 3.
    return qsizetype(m_lineFeeds.size()) - 2;
}

QStringView CatalogueUpdateFile::piece(qsizetype i) const
{
    // Piece i runs from just after LF i-1 up to LF i, and the last piece runs to the text's end,
    // e.g. with LFs at 4 and 9 piece 1 covers positions 5 to 8.
    const qsizetype begin = i == 0 ? 0 : m_lineFeeds[std::size_t(i - 1)] + 1;
    const qsizetype end = std::size_t(i) < m_lineFeeds.size() ? m_lineFeeds[std::size_t(i)] : m_text.size();
    return QStringView(m_text).sliced(begin, end - begin);
}

std::optional<CatalogueStationLine> CatalogueUpdateFile::stationLine(qsizetype i) const
{
    // This bound also keeps piece() inside the LF list.
    if (i < 1 || i > lineCount())
        return std::nullopt;
    const QList<QStringView> fields = trimSpaces(piece(i)).split(FieldSeparator);
    // Fields past the tenth are ignored.
    if (fields.size() < StationFields)
        return std::nullopt;
    const auto nr = stationNumber(trimSpaces(fields[0]));
    if (!nr)
        return std::nullopt;
    const auto field = [&fields](int f) { return trimSpaces(fields[f]).toString(); };
    return CatalogueStationLine{*nr,     field(1), field(2),
                                field(3), field(4), field(5),
                                field(6), paddedBitrate(trimSpaces(fields[7])), field(8),
                                field(9)};
}

} // namespace tonvista
