#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace tonvista {

// The low and high 16 bits of a 32-bit value (levels, versions).
[[nodiscard]] constexpr std::uint32_t LowWord(std::uint32_t value) noexcept
{
    return value & 0xFFFFu;
}
[[nodiscard]] constexpr std::uint32_t HighWord(std::uint32_t value) noexcept
{
    return value >> 16;
}

// Text from a stream's bytes: UTF-8 when the bytes are valid UTF-8, else
// Windows-1252 (Icecast passes Latin-1 titles through, many servers send
// UTF-8). Stops at the first zero byte; a null pointer gives "".
[[nodiscard]] QString AnsiPtrToString(const char *bytes);
[[nodiscard]] QString AnsiPtrToString(const QByteArray &bytes);

// The text without its leading and trailing spaces; tabs and other blanks
// stay, as the program's stored texts and paths were trimmed that way.
[[nodiscard]] QString TrimSpaces(const QString &text);

// The first line of a header block (the server's status line).
[[nodiscard]] QString firstHeaderLine(const char *block);

// A metadata block holds at most 255 × 16 bytes: no title is longer.
inline constexpr qsizetype MaxTitleLength = 4080;

// The song title in a metadata text "StreamTitle='...';...": the text after
// the opening quote up to the "';" that the end of the text or the next
// field ("StreamUrl=") follows; ";" and quotes inside stay. Without such an
// end it runs to the last quote. At most MaxTitleLength characters.
// std::nullopt when the text does not begin with "StreamTitle='".
[[nodiscard]] std::optional<QString> parseStreamTitle(const QString &metadata);

} // namespace tonvista
