#pragma once

// The main window's steps of a play request, written once for the play
// button (PlaybackWindow::PlaySelectedStation) and the preset buttons
// (PresetButtons::PlayPreset); each runs them in its own order. Also the
// look of the playing preset, which both set.

#include <QString>
#include <QVariant>

namespace tonvista {

class frmNetRadio;
class MyButton;
class PlaybackEngine;

// btnMemo(1) to btnMemo(6).
inline constexpr int PresetButtonCount = 6;

// Button n (1 to 6) of the main window, nullptr for any other n.
[[nodiscard]] MyButton *presetButton(const frmNetRadio &window, int n);

// The playing preset's look: its five caption colours &HFFFF00, its toggle
// state as it is. Without it: released, five caption colours &HFFFFFF.
void setPresetHighlight(MyButton *button, bool highlighted);
[[nodiscard]] bool hasPresetHighlight(const MyButton *button);

class PlayStart final
{
public:
    PlayStart(frmNetRadio &window, PlaybackEngine &engine);

    // tmrProgress off and ProgressBar1 at 0, before the play is asked for;
    // tmrProgress on again after it.
    void stopBufferGauge() const;
    void startBufferGauge() const;

    // RadioPlay, then PlayedStationNr, the row the play counts. A busy
    // engine only beeps: the caller's further steps run all the same.
    void radioPlay(const QString &url, int listIndex, const QVariant &channelVolume, const QString &playedNr) const;

    // tmrChart off and on: the play is counted a minute from now.
    void restartPlayCount() const;

    // btnWeb's tag and lblOrt.
    void showStationLink(const QString &link) const;
    void showStationCity(const QString &city) const;

    // The flags and the station picture.
    void showStationInfo(const QString &country, const QString &language, const QString &picture) const;

    // Every preset button but `except` (0: all six) without the playing look.
    void releasePresets(int except = 0) const;

    // The booster button Command1 can be clicked.
    void enableBooster() const;

private:
    frmNetRadio &m_window;
    PlaybackEngine &m_engine;
};

} // namespace tonvista
