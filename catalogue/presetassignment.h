#pragma once

// The preset assignment window frmFestsender: puts the current station on
// one of the six preset buttons.

#include "player/formdialog.h"

#include <QPointer>

namespace tonvista {

class frmNetRadio;
class MyButton;
class PresetList;

class frmFestsender final : public FormDialog
{
    Q_OBJECT

public:
    explicit frmFestsender(frmNetRadio *mainWindow, const QString &definitionPath = {});

    // The slot (1 to 6) of the row last chosen in the list; 0 = none.
    [[nodiscard]] int selectedPreset() const { return m_selectedPreset; }
    [[nodiscard]] bool FillPresetList();

protected:
    void loadStep() override;

private:
    void listClicked();
    void save();

    QPointer<frmNetRadio> m_main;
    PresetList *m_list = nullptr;
    MyButton *m_save = nullptr;
    int m_selectedPreset = 0;
};

} // namespace tonvista
