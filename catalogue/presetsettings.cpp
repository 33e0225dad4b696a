/*
 * Reads and writes the six preset slot fields of the single settings row through DatabaseAction.
 * Field names are built from the slot number, as M1 to M6 and M1name to M6name. Reads pass through
 * readText, which turns numeric and Null values into text. Writes pass through editSettingsRow,
 * which opens the row for edit, lets a callback set the fields, and cancels the edit on any
 * failure.
 */
#include "catalogue/presetsettings.h"

#include "engine/database.h"

#include <QVariant>

#include <functional>

using namespace Qt::StringLiterals;

namespace tonvista {

namespace {

QString numberField(int n)
{
    return u"M%1"_s.arg(n);
}

QString nameField(int n)
{
    return u"M%1name"_s.arg(n);
}

// A stored value as text: Null is empty, numbers are their digits.
bool readText(const db::Recordset &rs, const QString &field, QString &out)
{
    // A field that yields no value is a failure, unlike a Null value, which reads as empty text.
    const std::optional<QVariant> v = rs.value(field);
    if (!v)
        return false;
    switch (v->typeId()) {
    // Whole and floating numbers are converted by their own type; for example, 12 stored as a
    // whole number becomes "12".
    case QMetaType::LongLong:
        out = QString::number(v->toLongLong());
        return true;
    case QMetaType::Double:
        out = QString::number(v->toDouble());
        return true;
    default:
        out = v->isNull() ? QString() : v->toString();
        return true;
    }
}

// Edits the settings row with fill and stores it in one update.
bool editSettingsRow(const std::function<bool(db::Recordset &)> &fill)
{
    DatabaseAction action(DatabaseWay::Write);
    if (!action.open())
        return false;
    db::Recordset &rs = action.recordset();
    // The && chain stops at the first failure, so fill never runs on an empty result or on a row
    // that could not enter edit mode.
    bool ok = action.openRecordset(QString::fromUtf16(SettingsRowQuery)) && !rs.isEof() && rs.edit()
              && fill(rs) && rs.update();
    if (!ok)
        rs.cancelUpdate();
    // close runs even when ok is false, and a failure of either makes the result false.
    return action.close() && ok;
}

} // namespace

bool readPresetSlots(QList<PresetSlot> &slots)
{
    // Clearing first means every failure below leaves slots empty.
    slots.clear();
    DatabaseAction action(DatabaseWay::Read);
    if (!action.open() || !action.openRecordset(QString::fromUtf16(SettingsRowQuery)))
        return false;
    const db::Recordset &rs = action.recordset();
    if (rs.isEof())
        return false;
    QList<PresetSlot> read;
    for (int n = 1; n <= PresetCount; ++n) {
        PresetSlot slot;
        if (!readText(rs, numberField(n), slot.number) || !readText(rs, nameField(n), slot.name))
            return false;
        // A slot without a number loses its name, so a stale name left in the row never shows for
        // a free slot.
        if (slot.isFree())
            slot.name.clear();
        read << slot;
    }
    // slots is assigned only after all six pairs have been read.
    slots = read;
    return true;
}

bool writePresetSlot(int n, qint16 nr, const QString &name)
{
    if (n < 1 || n > PresetCount)
        return false;
    return editSettingsRow([&](db::Recordset &rs) {
        return rs.setValue(nameField(n), name) && rs.setValue(numberField(n), QVariant(int(nr)));
    });
}

bool writePresetSlots(const QList<PresetSlot> &slots)
{
    // A list shorter than six writes only the first fields; the later slots keep their stored
    // values.
    if (slots.size() > PresetCount)
        return false;
    return editSettingsRow([&](db::Recordset &rs) {
        for (int i = 0; i < slots.size(); ++i) {
            // Empty texts, not Null: a free slot reads as free either way.
            const QString number = slots.at(i).number.isNull() ? u""_s : slots.at(i).number;
            const QString name = slots.at(i).name.isNull() ? u""_s : slots.at(i).name;
            if (!rs.setValue(nameField(i + 1), name) || !rs.setValue(numberField(i + 1), number))
                return false;
        }
        return true;
    });
}

} // namespace tonvista
