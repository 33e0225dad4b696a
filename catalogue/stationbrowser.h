#pragma once

// The station catalogue browser on the main window: the boxes above the
// list (filters, order, search), what the mouse does on the list (current
// station, hover panel, context menu, random station) and the favourite
// button. The start-up creates it once the list is attached.

#include <QObject>
#include <QPointer>

#include <memory>

class QMenu;
class QWidget;

namespace tonvista {

class frmNetRadio;
class ListBoxes;
class ListInteraction;
class StationList;

class StationBrowser final : public QObject
{
    Q_OBJECT

public:
    // knob1 takes the focus after a drop-down's pick.
    StationBrowser(frmNetRadio *window, StationList *list, QWidget *knob1, QObject *parent = nullptr);
    ~StationBrowser() override;

    // Start-up step 39: the context menu's entries get their pictures.
    void SetStationMenuBitmaps();

    [[nodiscard]] ListBoxes &boxes() const { return *m_boxes; }
    [[nodiscard]] ListInteraction &interaction() const { return *m_interaction; }
    [[nodiscard]] QMenu *stationMenu() const;

    // The favourite button's click on CurrentStation.
    void ToggleFavourite();

Q_SIGNALS:
    // A left or right click on a row has read the row's station into
    // CurrentStation (the play, favourite and preset buttons and the editor
    // act on it).
    void currentStationChanged();
    // The context menu's entry 0, "Markierten Radiosender bearbeiten": the
    // station editor on CurrentStation.
    void editStationRequested();
    // The context menu's entry 2, "Markierten Radiosender als fehlerhaft
    // melden": the fault report of CurrentStation.
    void reportStationRequested();

private:
    QPointer<frmNetRadio> m_window;
    std::unique_ptr<ListBoxes> m_boxes;
    std::unique_ptr<ListInteraction> m_interaction;
};

} // namespace tonvista
