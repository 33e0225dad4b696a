#pragma once

// The add-own-station dialog's one way to the playback engine: its test
// playback beside the main stream, and the main stream's volume.

#include "platform/audio/audioengine.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

namespace tonvista {

class PlaybackEngine;

// One test at a time is current. A test ends at its time limit, when the
// dialog closes or when its address is edited; a stream that connects for a
// test that is no longer current is freed at once and never played, and
// its thread's reports reach nobody.
class StationTest final : public QObject
{
    Q_OBJECT

public:
    explicit StationTest(PlaybackEngine *engine, QObject *parent = nullptr);
    ~StationTest() override;

    // Starts the test thread on url; false (the engine beeps) while a test
    // thread still runs, and the test then in progress stays current.
    bool start(const QString &url);
    // The current test ends; its stream is stopped.
    void endTest();
    [[nodiscard]] bool hasCurrentTest() const { return m_current != 0; }

    // The current test stream's download buffer: filled per cent (rounded
    // half to even) and whether the server is still connected.
    [[nodiscard]] int bufferFill() const;
    [[nodiscard]] bool connected() const;
    // Its ICY header block, or its HTTP header block without ICY headers;
    // null when it has neither.
    [[nodiscard]] QByteArray headerBlock() const;
    // Starts its output (never restarts).
    void play();

    // The main stream's volume; the channel knob's value (0 to 99).
    void setMainStreamVolume(float volume);
    [[nodiscard]] int channelKnobValue() const;

Q_SIGNALS:
    // The current test's thread: about to connect, the stream is there
    // (the buffer wait may start), or no connection.
    void stopTimer();
    void connecting();
    void streamOpened();
    void noConnection();

private:
    void lateStreamArrived(quint64 test);
    [[nodiscard]] audio::StreamHandle testStream() const;

    QPointer<PlaybackEngine> m_engine;
    quint64 m_current = 0; // 0: no test is current
    quint64 m_lastStarted = 0;
};

} // namespace tonvista
