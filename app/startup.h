#pragma once

#include <QObject>
#include <QPointer>
#include <QTranslator>

#include <future>
#include <memory>

#include "knob/knob.h"

namespace tonvista {

namespace shell {
class SingleInstanceLock;
}
struct CatalogueCheck;
class frmNetRadio;
class KnobHost;
class PlaybackEngine;
class PlaybackWindow;
class PresetButtons;
class RecordingSwitch;
class StationBrowser;
class StationEditorOpeners;
class WebServices;
class StationList;
class VolumeControl;

// The running program: the main window with its knobs, the modules behind
// its controls, and the load, close and unload steps that tie them together.
class MainProgram final : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { Running, Quit };

    // Creates the main window (hidden) and its two knobs, as the window
    // system would before the window's load step.
    explicit MainProgram(QObject *parent = nullptr);
    ~MainProgram() override;

    // The main window's load step. Quit: the program ends now, without its
    // close steps and without touching the user's settings.
    [[nodiscard]] Outcome InitMainWindow();

    // The close step: writes the two user settings. Never refuses.
    void SaveSessionSettings();
    // The unload step: frees the audio engine and closes the other windows.
    void ShutDownMainWindow();

    [[nodiscard]] frmNetRadio &window() const { return *m_window; }
    [[nodiscard]] Knob *knob1() const { return m_knob1; }
    [[nodiscard]] Knob *knob2() const { return m_knob2; }
    [[nodiscard]] PlaybackEngine &playback() const { return *m_playback; }
    [[nodiscard]] VolumeControl *volume() const { return m_volume.get(); }
    [[nodiscard]] RecordingSwitch &recording() const { return *m_recording; }
    [[nodiscard]] PlaybackWindow &playbackWindow() const { return *m_playbackWindow; }
    // The catalogue browser, once the load step has attached the list.
    [[nodiscard]] StationBrowser *browser() const { return m_browser; }
    // True once the audio engine is started (the load step got that far).
    [[nodiscard]] bool engineStarted() const { return m_engineStarted; }

private:
    void createKnobs();
    void fillListBoxes();
    [[nodiscard]] bool startAudioEngine();
    // The list did not load, or the working copy was found damaged (the
    // check of it): says why and, for a damaged copy, offers to start from
    // a fresh copy. True once the list is loaded.
    [[nodiscard]] bool recoverStationList(const CatalogueCheck &working);

    // The media libraries load on a thread of their own while the window is
    // built; the engine's own check then finds them loaded.
    std::future<void> m_audioWarmUp;
    // Before any window: Qt's dialogs and menus speak German too.
    std::unique_ptr<QTranslator> m_qtTexts;
    std::unique_ptr<shell::SingleInstanceLock> m_instanceLock;
    std::unique_ptr<KnobHost> m_knobHost;
    std::unique_ptr<frmNetRadio> m_window;
    std::unique_ptr<PlaybackEngine> m_playback;
    std::unique_ptr<VolumeControl> m_volume;
    std::unique_ptr<RecordingSwitch> m_recording;
    std::unique_ptr<PlaybackWindow> m_playbackWindow;
    QPointer<Knob> m_knob1;
    QPointer<Knob> m_knob2;
    StationList *m_stationList = nullptr;
    PresetButtons *m_presets = nullptr;
    StationBrowser *m_browser = nullptr;
    StationEditorOpeners *m_stationEditing = nullptr;
    WebServices *m_services = nullptr;
    bool m_engineStarted = false;
    bool m_shutDown = false;
};

} // namespace tonvista
