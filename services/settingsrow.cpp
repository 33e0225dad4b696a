/*
 * Reads or writes one field of the settings row, with a database action of its own for each call.
 */
#include "services/settingsrow.h"

#include "engine/database.h"

namespace tonvista {

std::optional<QString> readSettingsField(const QString &field)
{
    DatabaseAction action(DatabaseWay::Read);
    if (!action.open() || !action.openRecordset(QString::fromUtf16(SettingsRowQuery)))
        return std::nullopt;
    const std::optional<QVariant> value = action.recordset().value(field);
    if (!value)
        return std::nullopt;
    // A field the recordset lacks gives nothing; a Null value gives an empty string.
    return value->isNull() ? QString() : value->toString();
}

bool writeSettingsField(const QString &field, const QString &value)
{
    DatabaseAction action(DatabaseWay::Write);
    if (!action.open() || !action.openRecordset(QString::fromUtf16(SettingsRowQuery)))
        return false;
    db::Recordset &rs = action.recordset();
    const bool ok = !rs.isEof() && rs.edit() && rs.setValue(field, value) && rs.update();
    // close runs even after a failed edit, and the write counts only when both succeed; an empty
    // recordset writes nothing.
    return action.close() && ok;
}

} // namespace tonvista
