#pragma once

// What the playback engine tells, in order, as the window gets it; and the
// window's answers: the channel knob keeps a value within 0..99, and the
// connection error box is closed at once unless the test holds it open.

#include "engine/playback.h"

#include <QObject>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>

namespace tonvista::testsupport {

class EngineObserver final : public QObject
{
public:
    explicit EngineObserver(PlaybackEngine &engine) : m_engine(engine)
    {
        connect(&engine, &PlaybackEngine::busyBeep, this, [this] { log << QStringLiteral("beep"); });
        connect(&engine, &PlaybackEngine::channelKnobRequested, this, [this](int value) {
            log << QStringLiteral("knob %1").arg(value);
            m_engine.setChannelKnob(std::clamp(value, 0, 99));
        });
        connect(&engine, &PlaybackEngine::channelVolumeShown, this,
                [this](int value) { log << QStringLiteral("shown %1").arg(value); });
        connect(&engine, &PlaybackEngine::playControlsEnabled, this,
                [this](bool on) { log << (on ? QStringLiteral("controls on") : QStringLiteral("controls off")); });
        connect(&engine, &PlaybackEngine::playbackLook, this, [this](bool stopped) {
            log << (stopped ? QStringLiteral("look stopped") : QStringLiteral("look playing"));
        });
        connect(&engine, &PlaybackEngine::connecting, this, [this] { log << QStringLiteral("connecting"); });
        connect(&engine, &PlaybackEngine::serverStatus, this,
                [this](const QString &line) { log << QStringLiteral("status ") + line; });
        connect(&engine, &PlaybackEngine::buffering, this, [this](int fill) {
            log << QStringLiteral("buffering %1").arg(fill);
            lastBuffering = fill;
        });
        connect(&engine, &PlaybackEngine::started, this, [this](const StreamHeaders &h) {
            log << QStringLiteral("started");
            headers = h;
        });
        connect(&engine, &PlaybackEngine::titleChanged, this, [this](const QString &text) {
            log << QStringLiteral("title ") + text;
            title = text;
        });
        connect(&engine, &PlaybackEngine::connectFailed, this, [this](int code, const QString &detail) {
            log << QStringLiteral("failed %1").arg(code);
            failureDetail = detail;
            if (onFailed)
                onFailed(code);
            else
                m_engine.connectErrorClosed();
        });
        connect(&engine, &PlaybackEngine::ended, this, [this] { log << QStringLiteral("ended"); });
        connect(&engine, &PlaybackEngine::playingChanged, this, [this](bool playing) {
            log << (playing ? QStringLiteral("playing on") : QStringLiteral("playing off"));
        });
    }

    void clear()
    {
        log.clear();
        headers.reset();
        title.reset();
        lastBuffering = -1;
        failureDetail.clear();
    }

    [[nodiscard]] bool saw(const QString &entry) const { return log.contains(entry); }
    [[nodiscard]] qsizetype count(const QString &entry) const { return log.count(entry); }

    QStringList log;
    std::optional<StreamHeaders> headers;
    std::optional<QString> title;
    int lastBuffering = -1;
    QString failureDetail;
    // Shown the error box with its code; the test closes it itself then.
    std::function<void(int code)> onFailed;

private:
    PlaybackEngine &m_engine;
};

} // namespace tonvista::testsupport
