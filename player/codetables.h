#pragma once

#include <QPixmap>
#include <QStringView>

#include <array>
#include <optional>

namespace tonvista {

class sevText;

// One country of the flag boxes. Row k of the table shows frmBilder's imgLand(k).
struct CountryCodeRow {
    QStringView code;        // IOC code, upper case; row 0 holds the placeholder "Land"
    QStringView pictureKey;  // key of the flag in a box's picture collection
    QStringView germanName;  // empty for the placeholder
};

// One language of the flag boxes. A language shows a country's flag.
struct LanguageCodeRow {
    QStringView code;        // ISO 639-2/B code, lower case; row 0 holds "Sprache"
    int landIndex;           // index into frmBilder's imgLand; -1: the placeholder's imgSprache
    QStringView pictureKey;  // also the German name shown to the user

    [[nodiscard]] constexpr QStringView germanName() const { return pictureKey; }
};

inline constexpr std::array<CountryCodeRow, 17> CountryCodeTable{{
    {u"Land", u"land", {}},
    {u"GER", u"deutschland", u"Deutschland"},
    {u"AUT", u"oesterreich", u"Österreich"},
    {u"SUI", u"schweiz", u"Schweiz"},
    {u"GBR", u"grossbritanien", u"Grossbritanien"},
    {u"ITA", u"italien", u"Italien"},
    {u"FRA", u"frankreich", u"Frankreich"},
    {u"ESP", u"spanien", u"Spanien"},
    {u"BEL", u"belgien", u"Belgien"},
    {u"BUL", u"bulgarien", u"Bulgarien"},
    {u"DEN", u"daenemark", u"Dänemark"},
    {u"IRL", u"irland", u"Irland"},
    {u"MKD", u"mazedonien", u"Mazedonien"},
    {u"NED", u"niederlande", u"Niederlande"},
    {u"SVK", u"slowakei", u"Slowakei"},
    {u"SLO", u"slowenien", u"Slowenien"},
    {u"LUX", u"luxemburg", u"Luxemburg"},
}};

inline constexpr std::array<LanguageCodeRow, 13> LanguageCodeTable{{
    {u"Sprache", -1, u"sprache"},
    {u"ger", 1, u"deutsch"},
    {u"eng", 4, u"englisch"},
    {u"fre", 6, u"französisch"},
    {u"spa", 7, u"spanisch"},
    {u"dut", 13, u"niederländisch"},
    {u"ita", 5, u"italienisch"},
    {u"dan", 10, u"dänisch"},
    {u"gle", 11, u"irisch"},
    {u"bul", 9, u"bulgarisch"},
    {u"mac", 12, u"makedonisch"},
    {u"slo", 14, u"slowakisch"},
    {u"slv", 15, u"slowenisch"},
}};

// Row of the country or language with exactly this code (case-sensitive).
// The placeholder rows are no codes, so "Land", "Sprache", "?" and "" find nothing.
[[nodiscard]] std::optional<int> findCountryRow(QStringView code);
[[nodiscard]] std::optional<int> findLanguageRow(QStringView code);

// The flag a row shows, taken from the picture store.
[[nodiscard]] QPixmap countryFlag(int row);
[[nodiscard]] QPixmap languageFlag(int row);

// Fill a flag drop-down once, right after its window is loaded: every
// picture first, then the entries, then the placeholder text. Nothing is
// emptied first, so a second fill would double the entries.
void FillCountryCombo(sevText &box);
void FillLanguageCombo(sevText &box);

} // namespace tonvista
