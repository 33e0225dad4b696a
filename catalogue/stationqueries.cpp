#include "catalogue/stationqueries.h"

#include "engine/database.h"

using namespace Qt::StringLiterals;

namespace tonvista {
namespace {

// The fields of a StationListRow; the catalogue's index holds them all, so
// a walk in name order needs no lookup in the table.
QString select()
{
    static const QString text = u"SELECT nr, %1 AS SenderName, SenderUrl, Bitrate, Land, Genre, Favorit,"
                                u" beschreibung, bewertung FROM liste WHERE "_s.arg(listedSenderName());
    return text;
}

ListQuery byName(const QString &condition, QVariantList params = {})
{
    return {select() + condition + u" ORDER BY sendername"_s, std::move(params), false};
}

// Any text before and after the given one.
QString anywhere(const QString &text)
{
    return u'*' + text + u'*';
}

} // namespace

ListQuery fullListQuery()
{
    return {select() + u"sendername <> '' Order By sendername"_s, {}, true};
}

std::optional<ListQuery> filterQuery(const QString &entry)
{
    if (entry == u"Filtern")
        return fullListQuery();
    if (entry == u"Favoriten")
        return byName(u"favorit = 1"_s);
    // Bit rates are three zero-padded digits: compared as text, their order
    // is the order of the numbers.
    if (entry == u"Bitrate > 127")
        return byName(u"bitrate > '127'"_s);
    if (entry == u"Bitrate > 159")
        return byName(u"bitrate > '159'"_s);
    if (entry == u"Bitrate > 191")
        return byName(u"bitrate > '191'"_s);
    if (entry == u"Eigene Sender")
        return byName(u"standard = 0"_s);
    return std::nullopt;
}

ListQuery genreQuery(const QString &genre)
{
    return byName(u"genre LIKE ?"_s, {anywhere(genre)});
}

ListQuery countryQuery(const QString &code)
{
    return byName(u"land LIKE ?"_s, {anywhere(code)});
}

std::optional<ListQuery> sortQuery(const QString &entry)
{
    static const struct {
        const char16_t *entry;
        const char16_t *order;
    } orders[] = {
        {u"Sendername", u"sendername ASC"},
        {u"Abspielh\u00e4ufigkeit", u"counter DESC"},
        {u"Abspieldatum", u"zuletzt DESC"},
        {u"Bewertung", u"bewertung DESC"},
    };
    for (const auto &o : orders) {
        if (entry == QStringView(o.entry)) {
            ListQuery q{select() + u"sendername <> '' Order By "_s + QString::fromUtf16(o.order), {}, false};
            q.fullListByName = entry == u"Sendername";
            return q;
        }
    }
    return std::nullopt;
}

ListQuery searchQuery(const QString &text)
{
    // "sendername LIKE ? OR genre LIKE ? OR ort LIKE ? OR beschreibung LIKE ?"
    // with the one text, in one call a row; a Null field matches nothing.
    // The index holds the start of each name; the rest of a name that fills
    // it is read from the table.
    static const QString test =
        u"(like_any(?1, %1, genre, ort, beschreibung) OR (length(%1) = %2 AND sendername LIKE ?1))"_s
            .arg(listedSenderName())
            .arg(ListedNameCharacters);
    return byName(test, {anywhere(text)});
}

} // namespace tonvista
