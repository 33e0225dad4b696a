#pragma once

// The six preset buttons btnMemo(1) to btnMemo(6) of the main window: their
// load at start-up, the click that plays a preset, the look of the playing
// preset, and the two buttons that open the preset windows.

#include "player/playstart.h" // presetButton and the playing preset's look

#include <QObject>
#include <QPointer>
#include <QString>

namespace tonvista {

class frmNetRadio;
class MyButton;
class PlaybackEngine;

// Sets what a button knows of its slot: the station number (its tag), the
// station name (its tooltip) and whether it can be clicked.
void showPresetSlot(MyButton *button, const QString &number, const QString &name, bool enabled);

// After a preset window has stored and closed: the master knob takes the
// focus and the status popup shows text for four seconds.
void confirmPresetChange(frmNetRadio *mainWindow, const QString &text);

class PresetButtons final : public QObject
{
    Q_OBJECT

public:
    PresetButtons(frmNetRadio *window, PlaybackEngine *playback, QObject *parent = nullptr);

    // The six buttons play their preset; btnFestsender opens the assignment
    // window, btnMemoB the editor.
    void connectWindow();

    // Start-up: each occupied slot's button gets its number and name; a free
    // slot's button is disabled. A settings row that cannot be read leaves
    // all six disabled: no button claims a station it may not have.
    void LoadPresetButtons();

    // The click on button k: highlights it, and plays its station.
    void PlayPreset(int k);

    void OpenPresetAssignment();
    void OpenPresetEditor();

private:
    QPointer<frmNetRadio> m_window;
    QPointer<PlaybackEngine> m_playback;
};

} // namespace tonvista
