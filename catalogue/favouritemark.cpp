#include "catalogue/favouritemark.h"

#include "engine/database.h"

namespace tonvista {
namespace {

// The way to write for the station's row: its stored name, or nullopt when
// the row could not be read or written.
std::optional<QString> writeFavorit(qint16 nr, bool favorit)
{
    DatabaseAction action(DatabaseWay::Write);
    if (!action.open() || !action.openRecordset(QString::fromUtf16(StationRowQuery), {QVariant(int(nr))}))
        return std::nullopt;
    db::Recordset &rs = action.recordset();
    if (rs.isEof())
        return std::nullopt;
    const QString name = rs.textOf(rs.fieldIndex(u"SenderName")).value_or(QString());
    if (!rs.edit() || !rs.setValue(u"Favorit", favorit) || !rs.update()) {
        rs.cancelUpdate();
        return std::nullopt;
    }
    if (!action.close())
        return std::nullopt;
    return name;
}

} // namespace

std::optional<QString> storeFavourite(bool favorit)
{
    const std::optional<QString> name = writeFavorit(CurrentStation.nr, favorit);
    if (name)
        CurrentStation.Favorit = favorit;
    return name;
}

} // namespace tonvista
