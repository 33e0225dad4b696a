/*
 * Three stateless percent-encoding routines built on shared helpers. URLDecode turns each valid
 * %hh into the single character with that code, 0 to 255. URLEncode escapes the Latin-1 characters
 * that are unsafe in an address, writes "?" for characters above U+00FF, and refuses texts longer
 * than MaximumEncodeLength through the optional error. encodeURL_UTF8 builds the UTF-8 bytes
 * itself, then escapes every byte that is not an ASCII letter or digit. All escapes use the
 * capital digits of HexDigits.
 */
#include "services/urlutility.h"

#include <QByteArray>

using namespace Qt::StringLiterals;

namespace tonvista {
namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// The high nibble comes first, then the low one: byte 0xE9 gives "%E9".
void appendEscape(QString &out, uchar byte)
{
    out += u'%';
    out += QLatin1Char(HexDigits[byte >> 4]);
    out += QLatin1Char(HexDigits[byte & 0xF]);
}

bool isAsciiAlphanumeric(uchar byte)
{
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

bool isUnsafeInAddress(char16_t c)
{
    // Controls, the space, DEL and every code above 0x7F count as unsafe, so "é" (0xE9) is
    // escaped, never copied.
    if (c <= 0x20 || c >= 0x7F)
        return true;
    return QStringView(u"\"#%<>[\\]^`{|}").contains(QChar(c));
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    // -1 marks a character that is not a hex digit; the caller then keeps the "%" as plain text.
    return -1;
}

// UTF-8 of one code point.
void appendUtf8(QByteArray &out, char32_t cp)
{
    // The branch is chosen by code point range. For example, U+00E9 is below 0x800 and gives
    // 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        // Only code points from combined surrogate pairs, 0x10000 to 0x10FFFF, reach the four-byte
        // form.
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

QString URLUtility::URLDecode(const QString &text, bool plusSpace) const
{
    QString source = text;
    // The replacement happens before decoding, so a literal "+" becomes a space while "%2B" still
    // decodes to "+".
    if (plusSpace)
        source.replace(u'+', u' ');
    QString out;
    out.reserve(source.size());
    for (qsizetype i = 0; i < source.size(); ++i) {
        // i + 2 < size requires both digits to be present, so "a%41" gives "aA", while "%4" at the
        // end or "%zz" is copied as it stands.
        if (source.at(i) == u'%' && i + 2 < source.size() && hexValue(source.at(i + 1)) >= 0
            && hexValue(source.at(i + 2)) >= 0) {
            // Each escape yields one UTF-16 unit of value 0 to 255, so UTF-8 escapes such as
            // "%C3%A9" decode to two separate Latin-1 characters.
            out += QChar(char16_t(hexValue(source.at(i + 1)) * 16 + hexValue(source.at(i + 2))));
            i += 2;
        } else {
            out += source.at(i);
        }
    }
    return out;
}

QString URLUtility::URLEncode(const QString &text, bool spacePlus, std::optional<Error> *error) const
{
    // The error is cleared first, so a reused optional does not keep a previous refusal.
    if (error)
        error->reset();
    // An over-long text returns an empty string, the same result as empty input, so only the error
    // tells a refusal apart.
    if (text.size() > MaximumEncodeLength) {
        if (error)
            *error = Error{ParameterTooLong, u"URLUtility.URLEncode"_s, u"URL parameter too long"_s};
        return {};
    }
    QString out;
    // The reserve is only an estimate; the string grows if many characters need three-character
    // escapes.
    out.reserve(text.size() * 3 / 2);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // When spaces become "+", a literal "+" must be escaped, or decoding with plusSpace would
        // turn it back into a space.
        if (spacePlus && u == u'+')
            out += u"%2B"_s;
        else if (spacePlus && u == u' ')
            out += u'+';
        else if (u > 0xFF)
            out += u'?'; // as a conversion to the single-byte code page gives it
        else if (isUnsafeInAddress(u))
            appendEscape(out, uchar(u));
        else
            out += c;
    }
    return out;
}

QString URLUtility::encodeURL_UTF8(const QString &sText) const
{
    QByteArray bytes;
    bytes.reserve(sText.size() * 3);
    for (qsizetype i = 0; i < sText.size(); ++i) {
        const char16_t u = sText.at(i).unicode();
        // A valid pair is combined into one code point, so U+1F600 gives four bytes and both units
        // are consumed.
        if (QChar::isHighSurrogate(u) && i + 1 < sText.size() && QChar::isLowSurrogate(sText.at(i + 1).unicode())) {
            appendUtf8(bytes, QChar::surrogateToUcs4(u, sText.at(i + 1).unicode()));
            ++i;
        } else if (QChar::isSurrogate(u)) {
            // A lone high or low surrogate becomes U+FFFD, which is written as EF BF BD.
            appendUtf8(bytes, QChar::ReplacementCharacter);
        } else {
            appendUtf8(bytes, u);
        }
    }
    QString out;
    out.reserve(bytes.size() * 3);
    // Every byte except a letter or digit is escaped, including "-", ".", "_" and "~"; for example
    // "é" becomes "%C3%A9".
    for (const char b : std::as_const(bytes)) {
        const auto byte = uchar(b);
        if (isAsciiAlphanumeric(byte))
            out += QLatin1Char(char(byte));
        else
            appendEscape(out, byte);
    }
    return out;
}

} // namespace tonvista
