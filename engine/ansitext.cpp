/*
 * Turns byte strings into QString by trying strict UTF-8 first and falling back to a byte-by-byte
 * Windows-1252 mapping when any UTF-8 error appears. The pointer overload stops at the first zero
 * byte; the QByteArray overload stops at its first embedded zero or at its end. parseStreamTitle
 * extracts the title from a metadata text that begins with StreamTitle=' and caps it at
 * MaxTitleLength. TrimSpaces removes only ASCII spaces at both ends.
 */
#include "engine/ansitext.h"

#include <QStringDecoder>

#include <cstring>

using namespace Qt::StringLiterals;

namespace tonvista {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five unassigned
// bytes keep their C1 code points, as the Windows converter does.
constexpr char16_t cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString fromWindows1252(const char *bytes, qsizetype length)
{
    // One character per byte, and every index is written in the loop below.
    QString text(length, Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // Bytes below 0x80 and from 0xA0 up map to the same code point, as in Latin-1.
        out[i] = (byte >= 0x80 && byte <= 0x9F) ? QChar(cp1252High[byte - 0x80]) : QChar(char16_t(byte));
    }
    return text;
}

QString decode(const char *bytes, qsizetype length)
{
    if (length <= 0)
        return {};
    // A stateless decoder keeps no partial sequence between calls, so each text is judged on its
    // own.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(bytes, length));
    // Example: the single byte 0xE9 is not valid UTF-8, so it goes to the fallback and becomes
    // U+00E9.
    if (!utf8.hasError())
        return text;
    return fromWindows1252(bytes, length);
}

} // namespace

QString AnsiPtrToString(const char *bytes)
{
    if (!bytes)
        return {};
    return decode(bytes, static_cast<qsizetype>(std::strlen(bytes)));
}

QString AnsiPtrToString(const QByteArray &bytes)
{
    const qsizetype end = bytes.indexOf('\0');
    return decode(bytes.constData(), end < 0 ? bytes.size() : end);
}

// Converts the whole block up to its first zero byte.
QString firstHeaderLine(const char *block)
{
    return AnsiPtrToString(block);
}

namespace {

// "StreamUrl='...", "adw_ad='...": a name and "=" begin the next field.
bool startsWithField(QStringView text)
{
    qsizetype n = 0;
    // Only ASCII letters, digits and the underscore count; for example, "adw_ad=" passes, while "x
    // y=" and "=..." fail.
    while (n < text.size() && (text.at(n).isLetterOrNumber() || text.at(n) == u'_')
           && text.at(n).unicode() < 0x80)
        ++n;
    // The check n < size guarantees that at(n) exists.
    return n > 0 && text.at(0).isLetter() && n < text.size() && text.at(n) == u'=';
}

QString capped(QStringView title)
{
    return title.left(MaxTitleLength).toString();
}

} // namespace

std::optional<QString> parseStreamTitle(const QString &metadata)
{
    static const QString prefix = u"StreamTitle='"_s;
    if (!metadata.startsWith(prefix))
        return std::nullopt;
    const QStringView rest = QStringView(metadata).mid(prefix.size());
    // Titles hold ";" and quotes without an escape: the title ends at the
    // "';" that the end of the text or the next field follows.
    for (qsizetype at = rest.indexOf(u"';"); at >= 0; at = rest.indexOf(u"';", at + 1)) {
        const QStringView after = rest.mid(at + 2);
        if (after.isEmpty() || startsWithField(after))
            return capped(rest.left(at));
    }
    // When no such ending is found, the title runs to the last quote; StreamTitle='Song' gives
    // Song.
    const qsizetype quote = rest.lastIndexOf(u'\'');
    if (quote >= 0)
        return capped(rest.left(quote));
    // With no quote at all, only a trailing ";" is dropped.
    return capped(rest.endsWith(u';') ? rest.chopped(1) : rest);
}

QString TrimSpaces(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only U+0020 is trimmed; tabs and other whitespace stay.
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    return text.mid(begin, end - begin);
}

} // namespace tonvista
