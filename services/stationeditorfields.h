#pragma once

// How the station editor and the add-own-station dialog turn their fields
// into stored values and back. Needs no window: Qt Core alone.

#include <QString>
#include <QStringList>

#include <array>

namespace tonvista {

// The four genre boxes of both windows.
inline constexpr int GenreBoxCount = 4;
using GenreTexts = std::array<QString, GenreBoxCount>;

// A stored Genre split at ",": the first four parts, each without the
// blanks around it; boxes without a part stay empty.
[[nodiscard]] GenreTexts splitGenres(const QString &stored);
// The four texts without the blanks around them, joined by "," (always
// three commas) and cut to 50 characters.
[[nodiscard]] QString joinGenres(const GenreTexts &boxes);

// A bit rate as typed: two characters get a leading "0" ("96" -> "096").
[[nodiscard]] QString storedBitrate(const QString &typed);

// The editor's rule for country and language: a code of exactly three
// characters as it is, anything else the placeholder (shown) or "?" (stored).
[[nodiscard]] QString shownCode(const QString &stored, const QString &placeholder);
[[nodiscard]] QString storedEditorCode(const QString &shown);
// The add dialog's rule: every text but the placeholder as it is.
[[nodiscard]] QString storedNewCode(const QString &shown, const QString &placeholder);

// Only the exact text "ja" is a favourite.
[[nodiscard]] bool favouriteFromText(const QString &text);
[[nodiscard]] QString favouriteText(bool favourite);

// The whole number a text begins with (blanks before it allowed), 0 when
// it begins with none.
[[nodiscard]] int leadingWholeNumber(const QString &text);

// A stream address the test and the add accept: "http://" or "https://"
// anywhere in it (case-sensitive) and at least 12 characters.
[[nodiscard]] bool passesAddressRule(const QString &address);

} // namespace tonvista
