#pragma once

// The real main window with its two knobs placed by the knob host, the
// playback engine, the volume control and the recording switch, bound as
// the program binds them.

#include "knob/knob.h"
#include "platform/knobhost/knobhost.h"
#include "player/frmnetradio.h"
#include "engine/playback.h"
#include "player/playbackwindow.h"
#include "engine/recording.h"
#include "engine/volume.h"

#include <QLabel>
#include <QString>

#include <memory>

namespace tonvista::testsupport {

struct PlayerWindow {
    PlayerWindow()
        : window(std::make_unique<frmNetRadio>())
        , engine(std::make_unique<PlaybackEngine>())
        , volume(std::make_unique<VolumeControl>(*engine))
        , recording(std::make_unique<RecordingSwitch>())
        , binding(std::make_unique<PlaybackWindow>(window.get(), *engine, *volume, *recording))
    {
        knob1 = place(QStringLiteral("Knob1"));
        knob2 = place(QStringLiteral("Knob2"));
        binding->setKnobs(knob1, knob2);
        binding->connectWindow();
    }
    ~PlayerWindow()
    {
        binding.reset();
        recording.reset();
        volume.reset();
        engine.reset();
    }

    // What the window's knob host does at the window's creation.
    Knob *place(const QString &name)
    {
        const KnobPlace *at = window->knobPlace(name);
        if (!at)
            return nullptr;
        QVariantMap stored;
        for (auto it = at->properties.cbegin(); it != at->properties.cend(); ++it)
            stored.insert(it.key(), it.value());
        return host.createKnob(window.get(), name, at->rect, stored);
    }

    // A turn by the user: the knob takes the value and raises Scroll through its site.
    static void turn(Knob *knob, int value)
    {
        knob->setValue(qint16(value));
        if (KnobSite *site = KnobSite::of(knob))
            site->RaiseEvent(Rundial::DispId::Scroll);
    }

    [[nodiscard]] QString text(QStringView label) const
    {
        auto *l = window->ctl<QLabel>(label);
        return l ? l->text() : QStringLiteral("<missing>");
    }

    [[nodiscard]] bool ok() const { return window->definitionError().isEmpty() && knob1 && knob2; }

    KnobHost host;
    std::unique_ptr<frmNetRadio> window;
    std::unique_ptr<PlaybackEngine> engine;
    std::unique_ptr<VolumeControl> volume;
    std::unique_ptr<RecordingSwitch> recording;
    std::unique_ptr<PlaybackWindow> binding;
    Knob *knob1 = nullptr;
    Knob *knob2 = nullptr;
};

} // namespace tonvista::testsupport
