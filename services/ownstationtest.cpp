#include "services/ownstationtest.h"

#include "player/frmnetradio.h"
#include "engine/playback.h"

#include <QWidget>

#include <cmath>

namespace tonvista {

StationTest::StationTest(PlaybackEngine *engine, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
{
}

StationTest::~StationTest() = default;

bool StationTest::start(const QString &url)
{
    if (!m_engine)
        return false;
    const quint64 test = m_lastStarted + 1;
    // Each report names its test: one for a test that has ended reaches
    // nobody, and its stream is freed when it arrives.
    auto report = [this, test](void (StationTest::*signal)()) {
        return [this, test, signal] {
            if (test == m_current)
                Q_EMIT(this->*signal)();
        };
    };
    TestConnectView view;
    view.owner = this;
    view.stopTimer = report(&StationTest::stopTimer);
    view.showConnecting = report(&StationTest::connecting);
    view.showNoConnection = report(&StationTest::noConnection);
    view.startTimer = [this, test] {
        if (test == m_current)
            Q_EMIT streamOpened();
        else
            lateStreamArrived(test);
    };
    if (!m_engine->StartTestThread(url, std::move(view)))
        return false;
    m_lastStarted = test;
    m_current = test;
    return true;
}

void StationTest::endTest()
{
    m_current = 0;
    if (m_engine)
        (void)m_engine->audio().stop(testStream());
}

void StationTest::lateStreamArrived(quint64 test)
{
    // A newer test thread, which can only start once this one has stored
    // its stream, frees it itself; otherwise the test stream is the late one.
    if (m_engine && test == m_lastStarted)
        (void)m_engine->audio().freeStream(testStream());
}

audio::StreamHandle StationTest::testStream() const
{
    return m_engine ? m_engine->testStreamHandle() : 0;
}

int StationTest::bufferFill() const
{
    if (!m_engine)
        return 0;
    const audio::AudioEngine &audio = m_engine->audio();
    // Both positions taken as 32-bit numbers, as the library reports them.
    const auto end = std::int32_t(audio.filePosition(testStream(), audio::FilePosition::BufferLength));
    const auto buffered = std::int32_t(audio.filePosition(testStream(), audio::FilePosition::Buffered));
    if (end == 0)
        return 0;
    return int(std::nearbyint(double(buffered) * 100.0 / double(end)));
}

bool StationTest::connected() const
{
    return m_engine && m_engine->audio().filePosition(testStream(), audio::FilePosition::Connected) != 0;
}

QByteArray StationTest::headerBlock() const
{
    if (!m_engine)
        return {};
    const QByteArray icy = m_engine->audio().tags(testStream(), audio::TagType::IcyHeaders);
    return icy.isNull() ? m_engine->audio().tags(testStream(), audio::TagType::HttpHeaders) : icy;
}

void StationTest::play()
{
    if (m_engine)
        (void)m_engine->audio().play(testStream());
}

void StationTest::setMainStreamVolume(float volume)
{
    if (m_engine)
        (void)m_engine->audio().setStreamVolume(m_engine->streamHandle(), volume);
}

int StationTest::channelKnobValue() const
{
    return m_engine ? m_engine->channelKnob() : 50;
}

} // namespace tonvista
