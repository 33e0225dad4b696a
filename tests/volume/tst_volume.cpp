// Volumes, the meters' level and the booster, without a window: the volume
// control on the playback engine, against a loopback station.

#include "engine/database.h"
#include "engine/equalizer.h"
#include "engine/playback.h"
#include "engine/volume.h"
#include "tests/db/catalogueFixture.h"
#include "tests/playback/engineobserver.h"
#include "tests/support/loopbackserver.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;
using namespace tonvista;
using testsupport::EngineObserver;
using testsupport::LoopbackServer;
using testsupport::Response;

class tst_Volume : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void barHeight_data();
    void barHeight();
    void masterVolume_data();
    void masterVolume();
    void channelVolumeStoresAfterThreeSeconds();
    void channelVolumeWithoutStream();
    void storedChannelVolumeIsUsedByTheNextPlay();
    void boosterGivesNewStreamItsGains();
    void meterLevelFollowsWhatIsHeard();
    void boosterShapesTheSound_data();
    void boosterShapesTheSound();

private:
    void playFixture(const char *name, const QVariant &channelVolume = 50.0);
    [[nodiscard]] double storedAbsenkung(int nr) const;
    [[nodiscard]] double peakOver(int readings = 50) const;

    QTemporaryDir m_dir;
    std::unique_ptr<PlaybackEngine> m_engine;
    std::unique_ptr<EngineObserver> m_seen;
    std::unique_ptr<VolumeControl> m_volume;
    std::unique_ptr<LoopbackServer> m_server;
};

void tst_Volume::initTestCase()
{
    m_server = std::make_unique<LoopbackServer>();
    for (const char *name : {"tone440.mp3", "tone125.mp3", "tone12k.mp3"}) {
        // Paced at the stream's own rate, as a station sends it.
        m_server->route(QByteArray("/") + name,
                        Response("ICY 200 OK").header("content-type", "audio/mpeg").header("icy-br", "128")
                            .body(testsupport::fixture(name).repeated(2)).rate(16000)
                            .body(testsupport::fixture(name).repeated(6)).hold());
    }
    QVERIFY(m_server->start());

    const QString path = m_dir.filePath(u"list.tvl"_s);
    fixture::makeCatalogue(path, {fixture::station(7, u"Sieben"_s), fixture::station(8, u"Acht"_s)});
    setDatabasePath(path);

    m_engine = std::make_unique<PlaybackEngine>();
    m_seen = std::make_unique<EngineObserver>(*m_engine);
    m_volume = std::make_unique<VolumeControl>(*m_engine);
    QVERIFY(!m_engine->startAudio().has_value());
}

void tst_Volume::cleanupTestCase()
{
    m_volume.reset();
    m_seen.reset();
    m_engine.reset();
}

void tst_Volume::init()
{
    ReadStationRecord(7);
    m_engine->setChannelKnob(50);
    QVERIFY(m_engine->audio().setVolume(1.0f));
    m_seen->clear();
}

void tst_Volume::cleanup()
{
    QTRY_VERIFY_WITH_TIMEOUT(!m_engine->connectThreadRunning(), 10000);
    m_engine->StopPlayback();
    if (m_volume->boosterOn())
        m_volume->ToggleBooster();
    m_volume->saveTimer()->stop();
}

void tst_Volume::playFixture(const char *name, const QVariant &channelVolume)
{
    int index = 0;
    m_engine->RadioPlay(QString::fromLatin1(m_server->url(QByteArray("/") + name)), index, channelVolume);
    QTRY_VERIFY_WITH_TIMEOUT(!m_engine->connectThreadRunning(), 10000);
    QVERIFY(m_engine->streamHandle() != 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_engine->isPlaying(), 10000);
}

double tst_Volume::storedAbsenkung(int nr) const
{
    db::Database database;
    if (!database.open(databasePath(), db::Sharing::Shared, db::Access::ReadOnly))
        return -1;
    db::Recordset row;
    if (!row.open(database, u"SELECT Absenkung FROM liste WHERE nr = ?"_s, db::RecordsetKind::Snapshot, {nr}))
        return -1;
    return row.value(u"Absenkung").value_or(QVariant(-1)).toDouble();
}

double tst_Volume::peakOver(int readings) const
{
    int peak = 0;
    for (int i = 0; i < readings; ++i) {
        const std::int64_t level = m_engine->audio().level(m_engine->streamHandle());
        if (level > 0)
            peak = std::max(peak, int(level & 0xFFFF));
        QTest::qWait(20);
    }
    return peak;
}

void tst_Volume::barHeight_data()
{
    QTest::addColumn<quint32>("level");
    QTest::addColumn<int>("knob");
    QTest::addColumn<int>("height");
    // Meters are 93 pixels high inside.
    QTest::newRow("half scale at 44") << 16384u << 44 << 47;
    QTest::newRow("silence") << 0u << 44 << 0;
    QTest::newRow("full scale at 44 fills it") << 32768u << 44 << 93;
    QTest::newRow("full scale at 99 is cut at the top") << 32768u << 99 << 93;
    QTest::newRow("88 % at the neutral 50 fills it") << 28836u << 50 << 93;
    QTest::newRow("knob at 0") << 32768u << 0 << 0;
}

void tst_Volume::barHeight()
{
    QFETCH(quint32, level);
    QFETCH(int, knob);
    QTEST(levelBarHeight(level, 93, knob), "height");
}

void tst_Volume::masterVolume_data()
{
    QTest::addColumn<int>("value");
    QTest::newRow("99") << 99;
    QTest::newRow("0") << 0;
    QTest::newRow("37") << 37;
}

void tst_Volume::masterVolume()
{
    QFETCH(int, value);
    QSignalSpy shown(m_volume.get(), &VolumeControl::masterVolumeShown);
    m_volume->SetMasterVolume(value);
    QCOMPARE(m_engine->audio().volume(), float(value) / 100.0f);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().first().toInt(), value);
    QCOMPARE(m_volume->masterVolumePercent(), value);
}

void tst_Volume::channelVolumeStoresAfterThreeSeconds()
{
    playFixture("tone440.mp3");
    QTimer *save = m_volume->saveTimer();
    QCOMPARE(save->interval(), 3000);
    QVERIFY(!save->isActive());
    QSignalSpy stored(m_volume.get(), &VolumeControl::channelVolumeStored);

    // The user turns the knob without a pause, a step every 100 ms: to 30
    // at first, from 1.5 s on to 40. The store three seconds after the
    // first step must come while the turning goes on. The turning stops at
    // the store (or after 10 s, when none came).
    QElapsedTimer turning;
    QTimer step;
    step.setInterval(100);
    connect(&step, &QTimer::timeout, this, [&] {
        if (turning.elapsed() > 10000)
            step.stop();
        else
            m_volume->SetChannelVolume(turning.elapsed() < 1500 ? 30 : 40);
    });
    bool turningAtTheStore = false;
    connect(save, &QTimer::timeout, &step, [&] {
        turningAtTheStore = step.isActive();
        step.stop();
    });
    turning.start();
    m_volume->SetChannelVolume(30);
    step.start();
    QVERIFY(stored.wait(20000));
    QVERIFY2(turningAtTheStore, "a turn restarted the three seconds");
    QVERIFY(!save->isActive());
    QCOMPARE(stored.first().first().toInt(), 40);
    QCOMPARE(storedAbsenkung(7), 40.0);
    QCOMPARE(m_engine->audio().streamVolume(m_engine->streamHandle()).value_or(-1), 0.40f);

    // A turn after the store arms it again.
    m_volume->SetChannelVolume(55);
    QVERIFY(save->isActive());
    QVERIFY(stored.wait(10000));
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored.last().first().toInt(), 55);
    QCOMPARE(storedAbsenkung(7), 55.0);
}

// No stream: the value is shown and stored for the current station all the same.
void tst_Volume::channelVolumeWithoutStream()
{
    ReadStationRecord(8);
    QSignalSpy shown(m_volume.get(), &VolumeControl::channelVolumeShown);
    QSignalSpy stored(m_volume.get(), &VolumeControl::channelVolumeStored);
    m_volume->SetChannelVolume(37);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().first().toInt(), 37);
    QVERIFY(m_volume->saveTimer()->isActive());
    m_volume->SaveChannelVolume();
    QCOMPARE(storedAbsenkung(8), 37.0);
    QCOMPARE(stored.count(), 1);
    QCOMPARE(stored.first().first().toInt(), 37);
    QVERIFY(!m_volume->saveTimer()->isActive());
}

void tst_Volume::storedChannelVolumeIsUsedByTheNextPlay()
{
    QVERIFY(writeStationFields(7, {{u"Absenkung"_s, 50.0}}));
    ReadStationRecord(7);
    m_volume->SetChannelVolume(37);
    m_volume->SaveChannelVolume();
    QCOMPARE(storedAbsenkung(7), 37.0);

    // The next play of the station restores what was stored.
    playFixture("tone440.mp3", QVariant(double(CurrentStation.Absenkung)));
    QCOMPARE(m_seen->log.mid(0, 4), (QStringList{u"knob 50"_s, u"controls off"_s, u"knob 37"_s, u"shown 37"_s}));
    QCOMPARE(m_engine->audio().streamVolume(m_engine->streamHandle()).value_or(-1), 0.37f);
}

void tst_Volume::boosterGivesNewStreamItsGains()
{
    auto gains = [this]() -> QList<float> {
        QList<float> g;
        for (int band = 0; band < 3; ++band) {
            audio::ParamEqParameters p;
            if (!m_engine->audio().fxGetParameters(m_engine->equalizerEffect(band), p))
                return QList<float>{};
            if (p.center != EqualizerCenters[std::size_t(band)] || p.bandwidth != 18.0f)
                return QList<float>{};
            g << p.gain;
        }
        return g;
    };
    // Off before any stream: nothing fails, the next stream gets 0 dB.
    m_volume->ToggleBooster();
    m_volume->ToggleBooster();
    QVERIFY(!m_engine->boosterOn());
    playFixture("tone440.mp3");
    QCOMPARE(gains(), (QList<float>{0, 0, 0}));

    m_volume->ToggleBooster();
    QCOMPARE(gains(), (QList<float>{4, -2, 8})); // the playing stream too
    playFixture("tone440.mp3");
    QCOMPARE(gains(), (QList<float>{4, -2, 8}));
}

void tst_Volume::meterLevelFollowsWhatIsHeard()
{
    QVERIFY(!m_volume->meterLevel().has_value()); // nothing plays
    playFixture("tone440.mp3", 99.0);
    // The tone is at a quarter of full scale on both channels.
    QTRY_VERIFY_WITH_TIMEOUT((m_volume->meterLevel().value_or(0) & 0xFFFF) > 4000, 10000);
    const std::uint32_t level = m_volume->meterLevel().value_or(0);
    QVERIFY2((level >> 16) > 4000, qPrintable(QString::number(level >> 16)));
    m_engine->StopPlayback();
    QVERIFY(!m_volume->meterLevel().has_value());
}

void tst_Volume::boosterShapesTheSound_data()
{
    QTest::addColumn<QByteArray>("tone");
    QTest::addColumn<double>("liftDb");
    QTest::newRow("125 Hz") << QByteArray("tone125.mp3") << 4.0;
    QTest::newRow("12 kHz") << QByteArray("tone12k.mp3") << 8.0;
}

void tst_Volume::boosterShapesTheSound()
{
    QFETCH(QByteArray, tone);
    QFETCH(double, liftDb);
    playFixture(tone.constData());
    QTRY_VERIFY_WITH_TIMEOUT(m_engine->audio().level(m_engine->streamHandle()) > 0, 10000);
    const double off = peakOver();
    m_volume->ToggleBooster();
    // Heard once the level is past half of the lift (over 100 ms: where the
    // fixture repeats, the tone dips).
    QTRY_VERIFY_WITH_TIMEOUT(peakOver(5) > off * std::pow(10.0, liftDb / 40.0), 5000);
    const double on = peakOver();
    QVERIFY2(off > 0 && on > 0, qPrintable(u"%1 %2"_s.arg(off).arg(on)));
    const double measured = 20.0 * std::log10(on / off);
    QVERIFY2(std::abs(measured - liftDb) < 1.5, qPrintable(QString::number(measured)));
}

QTEST_GUILESS_MAIN(tst_Volume)
#include "tst_volume.moc"
