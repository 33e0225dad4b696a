/*
 * Converts between the station dialogs' field texts and stored station values, and fills their
 * drop-down lists.
 */
#include "services/stationeditorfields.h"

#include "platform/controls/sevtext.h"
#include "engine/ansitext.h"
#include "player/codetables.h"
#include "player/paths.h"

using namespace Qt::StringLiterals;

namespace tonvista {

namespace {

constexpr qsizetype GenreLength = 50;
constexpr qsizetype CodeLength = 3;

} // namespace

GenreTexts splitGenres(const QString &stored)
{
    GenreTexts boxes;
    const QStringList parts = stored.split(u',');
    // Parts beyond the fourth are dropped: "Rock, Pop" gives "Rock", "Pop", "" and "".
    for (qsizetype i = 0; i < qsizetype(boxes.size()) && i < parts.size(); ++i)
        boxes[std::size_t(i)] = TrimSpaces(parts.at(i));
    return boxes;
}

QString joinGenres(const GenreTexts &boxes)
{
    QStringList parts;
    for (const QString &box : boxes)
        parts << TrimSpaces(box);
    // Empty boxes still add their commas, so four empty ones store ",,,"; the 50-character cut can
    // end inside a genre.
    return parts.join(u',').left(GenreLength);
}

QString storedBitrate(const QString &typed)
{
    // Only exactly two characters are padded: "5" and "128" stay as they are.
    return typed.size() == 2 ? u'0' + typed : typed;
}

QString shownCode(const QString &stored, const QString &placeholder)
{
    return stored.size() == CodeLength ? stored : placeholder;
}

QString storedEditorCode(const QString &shown)
{
    return shown.size() == CodeLength ? shown : u"?"_s;
}

QString storedNewCode(const QString &shown, const QString &placeholder)
{
    return shown == placeholder ? u"?"_s : shown;
}

bool favouriteFromText(const QString &text)
{
    return text == u"ja";
}

QString favouriteText(bool favourite)
{
    return favourite ? u"ja"_s : u"nein"_s;
}

int leadingWholeNumber(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        ++i;
    // Only ASCII digits count: "  42abc" gives 42, while a lone "-" or a number too large for int
    // fails toInt and gives 0.
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128)
        ++i;
    bool ok = false;
    const int value = text.mid(start, i - start).toInt(&ok);
    return ok ? value : 0;
}

bool passesAddressRule(const QString &address)
{
    return (address.contains(u"https://") || address.contains(u"http://")) && address.size() >= 12;
}

void fillStationFieldLists(const StationFieldBoxes &boxes)
{
    if (boxes.txtBewertung) {
        for (int rating = 0; rating <= 5; ++rating)
            boxes.txtBewertung->addItem(QString::number(rating));
    }
    if (boxes.cboFavorit) {
        boxes.cboFavorit->addItem(favouriteText(true));
        boxes.cboFavorit->addItem(favouriteText(false));
    }
    if (boxes.cboLand)
        FillCountryCombo(*boxes.cboLand);
    if (boxes.cboSprache)
        FillLanguageCombo(*boxes.cboSprache);
    const QStringList &genres = GenreList();
    for (sevText *box : boxes.cboGenre) {
        // A missing box is skipped, and the other genre boxes are still filled.
        if (!box)
            continue;
        for (const QString &genre : genres)
            box->addItem(genre);
    }
}

} // namespace tonvista
