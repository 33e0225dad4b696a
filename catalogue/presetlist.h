#pragma once

// The list lstvFestsender of the two preset windows: six rows in slot order,
// the slot's number ("1" to "6") in the first column, the station's name in
// the second and, in the editor, its station number in a hidden third one.

#include "catalogue/presetsettings.h"

#include <QObject>
#include <QPointer>
#include <QTreeView>

class QStandardItemModel;

namespace tonvista {

class PresetList final : public QObject
{
    Q_OBJECT

public:
    // Takes the view and the model the window builder gave it.
    explicit PresetList(QTreeView *view, QObject *parent = nullptr);

    [[nodiscard]] QTreeView *view() const { return m_view; }
    [[nodiscard]] int count() const;

    // Removes every row, the last one first.
    void ClearPresetList();
    // Rows 1 to 6 from the settings row; false (with a cleared list) when it
    // cannot be read.
    [[nodiscard]] bool fill();
    void addRow(const PresetSlot &slot);

    // Rows count from 1; a row out of range reads as a free slot.
    [[nodiscard]] PresetSlot slotAt(int row) const;
    void setSlot(int row, const PresetSlot &slot);
    [[nodiscard]] QList<PresetSlot> allSlots() const;

    // The selected row, 0 when none.
    [[nodiscard]] int selectedRow() const;
    void selectRow(int row);
    void clearSelection();

Q_SIGNALS:
    // The user chose a row, by mouse or by keyboard; a selection made by
    // the program does not count.
    void clicked();

private:
    QPointer<QTreeView> m_view;
    QStandardItemModel *m_model = nullptr;
    bool m_selecting = false;
};

} // namespace tonvista
