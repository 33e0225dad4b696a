#pragma once

#include <QString>

#include <optional>

namespace tonvista {

// Percent-encodings of texts for web addresses. Holds no state.
class URLUtility final
{
public:
    // What a refused text gives instead of its encoding.
    struct Error
    {
        quint32 number = 0;
        QString source;
        QString description;
    };

    // Turns "%hh" escapes back into characters, one byte to one character
    // (Latin-1); with plusSpace every "+" is a space first. An escape that
    // is not two hexadecimal digits stays as it stands.
    [[nodiscard]] QString URLDecode(const QString &text, bool plusSpace = false) const;

    // Escapes what may not stand in an address as "%hh" of its Latin-1
    // byte (a character outside Latin-1 as "?"): controls, the space,
    // characters above 126 and " # % < > [ \ ] ^ ` { | }. With spacePlus
    // "+" becomes "%2B" and a space "+". Texts over 2048 characters are
    // refused with the error &H8004D700.
    [[nodiscard]] QString URLEncode(const QString &text, bool spacePlus = false,
                                    std::optional<Error> *error = nullptr) const;

    // The UTF-8 bytes of the text, every byte but an ASCII digit or letter
    // written as "%" and two capital hexadecimal digits. A surrogate pair
    // gives its four bytes, a lone surrogate those of U+FFFD.
    [[nodiscard]] QString encodeURL_UTF8(const QString &sText) const;

    static constexpr qsizetype MaximumEncodeLength = 2048;
    static constexpr quint32 ParameterTooLong = 0x8004D700u;
};

} // namespace tonvista
