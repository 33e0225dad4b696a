#pragma once

// Where the main window opens the station editor and the add-own-station
// dialog: the station picture Image1 and MyButton5 (editor, modal), the
// station context menu's first entry (editor, modeless) and MyButton4 (add).

#include <QObject>
#include <QPointer>

namespace tonvista {

class frmBearbeiten;
class frmNetRadio;
class PlaybackEngine;
class StationTest;

class StationEditorOpeners final : public QObject
{
    Q_OBJECT

public:
    StationEditorOpeners(frmNetRadio *window, PlaybackEngine *engine, QObject *parent = nullptr);
    ~StationEditorOpeners() override;

    void connectWindow();

    // The editor on CurrentStation; nothing while the station list is empty.
    // The modal one returns once it has closed.
    void OpenStationEditor();
    void OpenStationEditorModeless();
    // The add-own-station dialog, modal.
    void OpenAddStation();

    // Closes the modeless editor, which is not the main window's: it would
    // keep the program going once the main window has closed.
    void shutDown();

    // The modeless editor while it is open.
    [[nodiscard]] frmBearbeiten *modelessEditor() const;
    [[nodiscard]] StationTest *stationTest() const { return m_test; }

private:
    [[nodiscard]] bool listHasRows() const;

    QPointer<frmNetRadio> m_window;
    StationTest *m_test = nullptr;
    QPointer<frmBearbeiten> m_modeless;
};

} // namespace tonvista
