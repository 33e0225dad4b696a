#pragma once

// The six preset slots of the settings row: the station numbers M1 to M6
// (decimal digits in a text field) and the names M1name to M6name.

#include <QList>
#include <QString>
#include <QtGlobal>

namespace tonvista {

inline constexpr int PresetCount = 6;

struct PresetSlot {
    QString number; // decimal digits; empty marks a free slot
    QString name;   // empty for a free slot, whatever the row holds

    [[nodiscard]] bool isFree() const { return number.isEmpty(); }
    friend bool operator==(const PresetSlot &, const PresetSlot &) = default;
};

// The six slots in order; Null reads as an empty text. False when the file,
// the settings row or one of its fields cannot be read.
[[nodiscard]] bool readPresetSlots(QList<PresetSlot> &slots);

// Stores slot n (1 to 6): the number as a whole-number value (the text field
// keeps its digits) and the name. False, with nothing stored, when the file
// or the row cannot be written.
[[nodiscard]] bool writePresetSlot(int n, qint16 nr, const QString &name);

// Stores the given slots as slots 1, 2, ... in order, number and name as
// texts (a free slot gets two empty texts). False, with nothing stored,
// when the file or the row cannot be written.
[[nodiscard]] bool writePresetSlots(const QList<PresetSlot> &slots);

} // namespace tonvista
