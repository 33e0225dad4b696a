// Volumes, level meters and the booster on the real main window.

#include "knob/knob.h"
#include "platform/controls/mybutton.h"
#include "player/database.h"
#include "player/frmnetradio.h"
#include "player/frmstatus.h"
#include "platform/shell/messagebox.h"
#include "player/playback.h"
#include "player/stationlist.h"
#include "player/volume.h"
#include "tests/db/catalogueFixture.h"
#include "tests/support/loopbackserver.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;
using namespace tonvista;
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
    void masterKnob_data();
    void masterKnob();
    void channelKnobStoresAfterThreeSeconds();
    void channelKnobWithoutStream();
    void storedChannelVolumeIsUsedByTheNextPlay();
    void boosterRestore_data();
    void boosterRestore();
    void boosterGivesNewStreamItsGains();
    void metersFollowWhatIsHeard();
    void boosterShapesTheSound_data();
    void boosterShapesTheSound();

private:
    void turn(Knob *knob, int value);
    void playFixture(const char *name);
    [[nodiscard]] double storedAbsenkung(int nr) const;
    [[nodiscard]] double peakOverSecond() const;
    [[nodiscard]] QString label(QStringView name) const { return m_window->ctl<QLabel>(name)->text(); }

    QTemporaryDir m_dir;
    std::unique_ptr<frmNetRadio> m_window;
    Knob *m_knob1 = nullptr;
    Knob *m_knob2 = nullptr;
    std::unique_ptr<PlaybackEngine> m_engine;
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
                            .body(testsupport::fixture(name)).rate(16000)
                            .body(testsupport::fixture(name).repeated(6)).hold());
    }
    QVERIFY(m_server->start());

    const QString path = m_dir.filePath(u"list.tvl"_s);
    fixture::makeCatalogue(path, {fixture::station(7, u"Sieben"_s,
                                                   {{u"SenderUrl"_s, QString::fromLatin1(m_server->url("/tone440.mp3"))}}),
                                  fixture::station(8, u"Acht"_s)});
    setDatabasePath(path);
    // The error boxes of a failed play have nobody to answer them here.
    shell::setMessageHandler([](const shell::MessageRequest &) { return shell::MessageResult::Ok; });

    m_window = std::make_unique<frmNetRadio>();
    QVERIFY(m_window->definitionError().isEmpty());
    m_knob1 = new Knob(m_window.get());
    m_knob2 = new Knob(m_window.get());
    m_knob1->setMax(99);
    m_knob2->setMax(99);
    m_engine = std::make_unique<PlaybackEngine>(m_window.get());
    m_engine->setKnobs(m_knob1, m_knob2);
    m_engine->connectWindow();
    m_volume = std::make_unique<VolumeControl>(m_window.get(), *m_engine);
    m_volume->connectWindow();
    QVERIFY(!m_engine->startAudio().has_value());
    attachStationList(m_window->ctl<QTreeView>(u"ListView1"), {});
    QVERIFY(ReloadStationList());
}

void tst_Volume::cleanupTestCase()
{
    m_volume.reset();
    m_engine.reset();
    m_window.reset();
}

void tst_Volume::init()
{
    ReadStationRecord(7);
    m_knob2->setValue(50);
}

void tst_Volume::cleanup()
{
    QTRY_VERIFY_WITH_TIMEOUT(!m_engine->connectThreadRunning(), 10000);
    m_engine->audio().freeStream(m_engine->streamHandle());
    if (m_window->ctl<MyButton>(u"Command1")->tag() == u"0"_s)
        m_volume->ToggleBooster();
    m_window->ctl<QTimer>(u"tmrSavePegel")->stop();
    if (frmStatus *popup = frmStatus::loaded())
        popup->close();
}

void tst_Volume::turn(Knob *knob, int value)
{
    knob->setValue(qint16(value));
    Q_EMIT knob->Scroll(); // what a turn by the user raises
}

void tst_Volume::playFixture(const char *name)
{
    int index = 0;
    m_engine->RadioPlay(QString::fromLatin1(m_server->url(QByteArray("/") + name)), index, 50.0);
    QTRY_VERIFY_WITH_TIMEOUT(!m_engine->connectThreadRunning(), 10000);
    QCoreApplication::processEvents();
    QVERIFY(m_engine->streamHandle() != 0);
    QTRY_VERIFY_WITH_TIMEOUT(
        (m_engine->StartBufferedStream(), !m_window->ctl<QTimer>(u"tmrNetRadio")->isActive()), 10000);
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

double tst_Volume::peakOverSecond() const
{
    int peak = 0;
    for (int i = 0; i < 50; ++i) {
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

void tst_Volume::masterKnob_data()
{
    QTest::addColumn<int>("value");
    QTest::newRow("99") << 99;
    QTest::newRow("0") << 0;
    QTest::newRow("37") << 37;
}

void tst_Volume::masterKnob()
{
    QFETCH(int, value);
    turn(m_knob1, value);
    QCOMPARE(m_engine->audio().volume(), float(value) / 100.0f);
    QCOMPARE(label(u"lblVol"), QString::number(value) + u" %"_s);
    m_knob1->setValue(0);
    m_volume->restoreMasterVolume();
    QCOMPARE(int(m_knob1->Value()), value);
}

void tst_Volume::channelKnobStoresAfterThreeSeconds()
{
    playFixture("tone440.mp3");
    QTimer *save = m_window->ctl<QTimer>(u"tmrSavePegel");
    QCOMPARE(save->interval(), 3000);
    QVERIFY(!save->isActive());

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
            turn(m_knob2, turning.elapsed() < 1500 ? 30 : 40);
    });
    bool turningAtTheStore = false;
    connect(save, &QTimer::timeout, &step, [&] {
        turningAtTheStore = step.isActive();
        step.stop();
    });
    QSignalSpy stored(save, &QTimer::timeout);
    turning.start();
    turn(m_knob2, 30);
    step.start();
    QVERIFY(stored.wait(20000));
    QVERIFY2(turningAtTheStore, "a turn restarted the three seconds");
    QVERIFY(!save->isActive());
    QCOMPARE(storedAbsenkung(7), 40.0);
    QCOMPARE(m_engine->audio().streamVolume(m_engine->streamHandle()).value_or(-1), 0.40f);
    QCOMPARE(label(u"lblVolChan"), u"40 %"_s);
    QCOMPARE(frmStatus::loaded()->lblStatus()->text(), u"\nVolume Sender 40 % gespeichert"_s);

    // A turn after the store arms it again.
    turn(m_knob2, 55);
    QVERIFY(save->isActive());
    QVERIFY(stored.wait(10000));
    QCOMPARE(stored.size(), 2);
    QCOMPARE(storedAbsenkung(7), 55.0);
    QCOMPARE(frmStatus::loaded()->lblStatus()->text(), u"\nVolume Sender 55 % gespeichert"_s);
}

void tst_Volume::channelKnobWithoutStream()
{
    ReadStationRecord(8);
    turn(m_knob2, 37);
    QCOMPARE(label(u"lblVolChan"), u"37 %"_s);
    QVERIFY(m_window->ctl<QTimer>(u"tmrSavePegel")->isActive());
    m_volume->SaveChannelVolume();
    QCOMPARE(storedAbsenkung(8), 37.0);
    QVERIFY(frmStatus::loaded());
    QCOMPARE(frmStatus::loaded()->lblStatus()->text(), u"\nVolume Sender 37 % gespeichert"_s);
    QVERIFY(frmStatus::loaded()->Timer1()->isActive());
}

void tst_Volume::storedChannelVolumeIsUsedByTheNextPlay()
{
    // Station 7, stored at the neutral 50, is chosen in the list; its
    // channel volume is turned and stored, then it is played.
    QVERIFY(writeStationFields(7, {{u"Absenkung"_s, 50.0}}));
    ReadStationRecord(7);
    stationList()->selectRow(stationList()->model()->findStation(7));
    turn(m_knob2, 37);
    m_volume->SaveChannelVolume();
    QCOMPARE(storedAbsenkung(7), 37.0);

    m_engine->PlaySelectedStation();
    QCOMPARE(int(m_knob2->Value()), 37);
    QCOMPARE(label(u"lblVolChan"), u"37 %"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!m_engine->connectThreadRunning(), 10000);
    QCoreApplication::processEvents();
    QCOMPARE(m_engine->audio().streamVolume(m_engine->streamHandle()).value_or(-1), 0.37f);
}

void tst_Volume::boosterRestore_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("on");
    QTest::newRow("1") << u"1"_s << true;
    QTest::newRow("0") << u"0"_s << false;
    QTest::newRow("absent") << u"0"_s << false; // the setting's default
    QTest::newRow("another text") << u"ja"_s << true;
}

void tst_Volume::boosterRestore()
{
    QFETCH(QString, stored);
    QFETCH(bool, on);
    m_volume->restoreBooster(stored);
    auto *button = m_window->ctl<MyButton>(u"Command1");
    QCOMPARE(m_engine->boosterOn(), on);
    QCOMPARE(button->tag(), on ? u"0"_s : u"1"_s);
    const QColor colour = on ? QColor(0x00, 0xFF, 0xFF) : QColor(0xFF, 0xFF, 0xFF);
    for (MyButton::State state : {MyButton::State::Normal, MyButton::State::Hover, MyButton::State::Focus,
                                  MyButton::State::Pressed, MyButton::State::Disabled})
        QCOMPARE(button->foreColor(state), colour);
    QCOMPARE(m_volume->boosterSetting(), on ? u"1"_s : u"0"_s);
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

void tst_Volume::metersFollowWhatIsHeard()
{
    auto *left = m_window->ctl<QLabel>(u"picVUMeter(0)");
    m_volume->UpdateLevelMeters();
    QCOMPARE(m_volume->meterBars(), (std::array<int, 2>{0, 0})); // nothing plays
    playFixture("tone440.mp3");
    m_knob2->setValue(99);
    QTRY_VERIFY_WITH_TIMEOUT((m_volume->UpdateLevelMeters(), m_volume->meterBars()[0] > 0), 10000);
    const QImage image = left->pixmap().toImage();
    QCOMPARE(image.pixelColor(image.width() / 2, image.height() - 1), QColor(0, 0, 255));
    QCOMPARE(image.pixelColor(image.width() / 2, 0), QColor(Qt::black));
    m_engine->StopPlayback();
    m_volume->UpdateLevelMeters();
    QCOMPARE(m_volume->meterBars(), (std::array<int, 2>{0, 0}));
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
    const double off = peakOverSecond();
    m_volume->ToggleBooster();
    QTest::qWait(300);
    const double on = peakOverSecond();
    QVERIFY2(off > 0 && on > 0, qPrintable(u"%1 %2"_s.arg(off).arg(on)));
    const double measured = 20.0 * std::log10(on / off);
    QVERIFY2(std::abs(measured - liftDb) < 1.5, qPrintable(QString::number(measured)));
}

QTEST_MAIN(tst_Volume)
#include "tst_volume.moc"
