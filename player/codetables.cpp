#include "player/codetables.h"

#include "platform/controls/sevtext.h"
#include "player/frmbilder.h"

namespace tonvista {

namespace {

template<typename Table>
std::optional<int> findRow(const Table &table, QStringView code)
{
    // Row 0 is the placeholder, not a code.
    for (std::size_t row = 1; row < table.size(); ++row) {
        if (table[row].code == code)
            return static_cast<int>(row);
    }
    return std::nullopt;
}

} // namespace

std::optional<int> findCountryRow(QStringView code)
{
    return findRow(CountryCodeTable, code);
}

std::optional<int> findLanguageRow(QStringView code)
{
    return findRow(LanguageCodeTable, code);
}

QPixmap countryFlag(int row)
{
    if (row < 0 || row >= static_cast<int>(CountryCodeTable.size()))
        return {};
    return frmBilder::instance().imgLand(row);
}

QPixmap languageFlag(int row)
{
    if (row < 0 || row >= static_cast<int>(LanguageCodeTable.size()))
        return {};
    const int land = LanguageCodeTable[static_cast<std::size_t>(row)].landIndex;
    return land < 0 ? frmBilder::instance().imgSprache() : frmBilder::instance().imgLand(land);
}

void FillCountryCombo(sevText &box)
{
    for (std::size_t row = 0; row < CountryCodeTable.size(); ++row)
        box.addPicture(CountryCodeTable[row].pictureKey.toString(), countryFlag(static_cast<int>(row)));
    for (const CountryCodeRow &row : CountryCodeTable)
        box.addItem(row.code.toString(), -1, row.pictureKey.toString());
    box.setText(CountryCodeTable.front().code.toString());
}

void FillLanguageCombo(sevText &box)
{
    for (std::size_t row = 0; row < LanguageCodeTable.size(); ++row)
        box.addPicture(LanguageCodeTable[row].pictureKey.toString(), languageFlag(static_cast<int>(row)));
    for (const LanguageCodeRow &row : LanguageCodeTable)
        box.addItem(row.code.toString(), -1, row.pictureKey.toString());
    box.setText(LanguageCodeTable.front().code.toString());
}

} // namespace tonvista
