#pragma once

// The preset editor frmFestsenderBearbeiten: moves stations between the six
// slots, clears slots, and stores all six at once.

#include "player/formdialog.h"

#include <QPointer>

namespace tonvista {

class frmNetRadio;
class MyButton;
class PresetList;

class frmFestsenderBearbeiten final : public FormDialog
{
    Q_OBJECT

public:
    explicit frmFestsenderBearbeiten(frmNetRadio *mainWindow, const QString &definitionPath = {});

    // The row (1 to 6) last chosen in the list; 0 = none. Moves keep it.
    [[nodiscard]] int selectedRow() const { return m_selectedRow; }
    [[nodiscard]] bool FillPresetEditorList();
    // Up, Down and Clear as the selected row allows: an occupied slot can
    // be cleared and moved, the first not up, the last not down.
    void UpdatePresetEditButtons();

protected:
    void loadStep() override;

private:
    void listClicked();
    void clearSlot();
    void moveSlot(int delta);
    void save();

    QPointer<frmNetRadio> m_main;
    PresetList *m_list = nullptr;
    MyButton *m_save = nullptr;
    MyButton *m_up = nullptr;
    MyButton *m_down = nullptr;
    MyButton *m_delete = nullptr;
    int m_selectedRow = 0;
};

} // namespace tonvista
