// The window's side of playback: the real main window, its knobs and
// controls bound to the engine as the program binds them.

#include "platform/controls/mybutton.h"
#include "platform/shell/messagebox.h"
#include "engine/database.h"
#include "player/frmstatus.h"
#include "player/playstart.h"
#include "tests/db/catalogueFixture.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/playerwindow.h"

#include <QPaintEvent>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tonvista;
using testsupport::LoopbackServer;
using testsupport::PlayerWindow;
using testsupport::Response;

namespace {

// A longer body for a route: the tone fixture laid end to end `copies` times, so the stream does
// not run dry while a test waits on it.
QByteArray mp3(int copies = 1)
{
    return testsupport::fixture("tone440.mp3").repeated(copies);
}

// The common start of a station's answer, an ICY status line with an MPEG content type; each route
// chains its own headers, metadata and body onto it.
Response icy()
{
    return Response(QByteArrayLiteral("ICY 200 OK")).header("content-type", "audio/mpeg");
}

// The paint events the watched widgets get (each one's name and the
// bounding rectangle of the region it is asked to paint) and the update
// requests that bring them.
class PaintLog final : public QObject
{
public:
    QStringList paints;
    QRegion windowPainted; // of the top-level window itself, in its coordinates
    int updateRequests = 0;

    // Resets all three records so each phase of a test counts only its own paints and update
    // requests.
    void clear()
    {
        paints.clear();
        windowPainted = QRegion();
        updateRequests = 0;
    }

    // Counts an UpdateRequest on any watched object. Paints of the top-level window are summed
    // into one region; paints of other widgets are logged as text. Returning false lets every
    // event go on to its widget, so watching changes nothing that is painted.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            ++updateRequests;
        if (event->type() == QEvent::Paint) {
            const QRegion region = static_cast<QPaintEvent *>(event)->region();
            if (static_cast<QWidget *>(watched)->isWindow()) {
                windowPainted += region;
            } else {
                const QRect r = region.boundingRect();
                // One entry per paint, for example "picVUMeter(0) 0,0 19x93" for a whole 19 by 93
                // meter.
                paints << u"%1 %2,%3 %4x%5"_s.arg(watched->objectName()).arg(r.x()).arg(r.y()).arg(r.width()).arg(
                    r.height());
            }
        }
        return false;
    }
};

} // namespace

// Every test function drives the one PlayerWindow made in initTestCase. Knob values, timers and
// labels carry from one test to the next, so init and cleanup reset what the tests depend on.
class tst_PlaybackWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void playbackLook_data();
    void playbackLook();
    void aPlayOnTheLabels();
    void streamHeadersShowAsTyped_data();
    void streamHeadersShowAsTyped();
    void failedPlay();
    void everyFailedPlayShowsItsBox_data();
    void everyFailedPlayShowsItsBox();
    void playSelectedStation();
    void metersRunOnlyWhilePlaying();
    void meterTickRepaintsOnlyWhatMoved();
    void gauge();
    void knobsAndBooster();
    void boosterRestore_data();
    void boosterRestore();

private:
    // Starts a play and returns only after its connect has finished and the events it queued were
    // handled, so the checks that follow see the outcome.
    void play(const QByteArray &url, const QVariant &channelVolume = {});
    [[nodiscard]] QTimer *timer(QStringView name) const { return m_player->window->ctl<QTimer>(name); }
    [[nodiscard]] QWidget *widget(QStringView name) const { return m_player->window->ctl<QWidget>(name); }

    // Made once in initTestCase and destroyed in cleanupTestCase; all tests share it.
    std::unique_ptr<PlayerWindow> m_player;
    // One "title|text" entry per message box the handler caught, in the order the boxes were asked
    // for.
    QStringList m_boxes;
    QList<shell::MessageRequest> m_requests;
};

// startAudio reports a failure through its optional result, so an empty result means audio
// started. A NetTimeout of 4000 is the baseline that everyFailedPlayShowsItsBox restores after
// shortening it. Showing the window makes the isVisible checks depend on each control's own state.
void tst_PlaybackWindow::initTestCase()
{
    m_player = std::make_unique<PlayerWindow>();
    QVERIFY(m_player->ok());
    QVERIFY(!m_player->engine->startAudio().has_value());
    m_player->engine->audio().setConfig(audio::ConfigOption::NetTimeout, 4000);
    m_player->window->show();
}

void tst_PlaybackWindow::cleanupTestCase()
{
    m_player.reset();
}

// Each box is answered Ok at once, so no box waits for a user, and is recorded for the test to
// check.
void tst_PlaybackWindow::init()
{
    m_boxes.clear();
    m_requests.clear();
    shell::setMessageHandler([this](const shell::MessageRequest &request) {
        m_boxes << request.title + u"|"_s + request.text;
        m_requests << request;
        return shell::MessageResult::Ok;
    });
}

void tst_PlaybackWindow::cleanup()
{
    // Waits up to 10 s for a connect still running before playback is stopped, so it ends inside
    // this test and not in the next one.
    QTRY_VERIFY_WITH_TIMEOUT(!m_player->engine->connectThreadRunning(), 10000);
    m_player->engine->StopPlayback();
    // Timer2 is left alone; meterTickRepaintsOnlyWhatMoved stops it and starts it again itself.
    for (QTimer *t : m_player->window->findChildren<QTimer *>())
        if (t->objectName() != u"Timer2"_s)
            t->stop();
    // Removes the handler set in init or by a test, since it captures the test's locals.
    shell::setMessageHandler({});
}

void tst_PlaybackWindow::play(const QByteArray &url, const QVariant &channelVolume)
{
    int index = 0;
    // The channel volume may be left empty; aPlayOnTheLabels and metersRunOnlyWhilePlaying pass 75
    // and 99.
    m_player->engine->RadioPlay(QString::fromLatin1(url), index, channelVolume);
    QTRY_VERIFY_WITH_TIMEOUT(!m_player->engine->connectThreadRunning(), 10000);
    QCoreApplication::processEvents();
}

// Runs the same checks for the stopped look and the playing look.
void tst_PlaybackWindow::playbackLook_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::newRow("stopped look") << true;
    QTest::newRow("playing look") << false;
}

void tst_PlaybackWindow::playbackLook()
{
    QFETCH(bool, stopped);
    auto *record = m_player->window->ctl<MyButton>(u"btnRecord");
    auto *tmrRecord = timer(u"tmrRecord");
    // The record button and its timer are first set up as during a recording. Stopping must
    // disable it, clear its toggle and stop tmrRecord; playing must leave all three as they were.
    record->setEnabled(!stopped);
    record->setTogglevalue(true);
    tmrRecord->start();

    m_player->engine->SetPlaybackButtons(stopped);

    QCOMPARE(widget(u"btnStop")->isVisible(), !stopped);
    QCOMPARE(widget(u"MyButton2")->isVisible(), stopped);
    QCOMPARE(record->isEnabled(), !stopped);
    QCOMPARE(record->toolTip(), u"Aufnahme starten"_s);
    QCOMPARE(record->togglevalue(), !stopped);
    QCOMPARE(tmrRecord->isActive(), !stopped);
    auto *label4 = m_player->window->ctl<QLabel>(u"Label4");
    // Both looks share the tool tip and Label4's light grey 8-point text.
    QCOMPARE(label4->palette().color(QPalette::WindowText), QColor(0xE0, 0xE0, 0xE0));
    QCOMPARE(label4->font().pointSize(), 8);
}

// What a play shows: "verbinde...", then the headers and the title; a
// label whose header is missing keeps its text.
void tst_PlaybackWindow::aPlayOnTheLabels()
{
    LoopbackServer server;
    // The name, bit rate and a metadata title every 1000 bytes, then a 300 ms pause before the
    // audio; hold keeps the connection open, so the station goes on playing. There is no icy-genre
    // header.
    server.route("/s", icy().header("icy-name", "Radio X").header("icy-br", "128").header("icy-metaint", "1000")
                           .metaInterval(1000).meta("StreamTitle='Artist - Song';").pause(300).body(mp3(3)).hold());
    QVERIFY(server.start());
    m_player->window->ctl<QLabel>(u"lblGenre")->setText(u"Jazz"_s);
    // The label passes through "verbinde..." on its way; polling it could
    // miss that on a slow machine, so the text is taken as the step shows it.
    QString connectingText;
    // Catches lblName's text at the moment the connecting signal fires, so a fast connect cannot
    // replace "verbinde..." before the test looks.
    const QMetaObject::Connection seen = connect(m_player->engine.get(), &PlaybackEngine::connecting, this,
                                                 [&] { connectingText = m_player->text(u"lblName"); });
    int index = 0;
    m_player->engine->RadioPlay(QString::fromLatin1(server.url("/s")), index, 75.0);
    // The channel volume reaches knob2 and lblVolChan as soon as RadioPlay is called, before the
    // connect ends, and the play button is disabled meanwhile.
    QCOMPARE(int(m_player->knob2->Value()), 75);
    QCOMPARE(m_player->text(u"lblVolChan"), u"75 %"_s);
    QVERIFY(!widget(u"MyButton2")->isEnabled());
    QTRY_COMPARE(connectingText, u"verbinde..."_s);
    disconnect(seen);
    QTRY_VERIFY_WITH_TIMEOUT(m_player->engine->isPlaying(), 10000);
    QCOMPARE(m_player->text(u"lblName"), u"Radio X"_s);
    QCOMPARE(m_player->text(u"lblBPS"), u"128 kbps"_s);
    // Without an icy-genre header the label keeps the "Jazz" it was given before the play.
    QCOMPARE(m_player->text(u"lblGenre"), u"Jazz"_s);
    QCOMPARE(m_player->text(u"lblSong"), u"Artist - Song"_s);
    QVERIFY(widget(u"btnStop")->isEnabled());
    QVERIFY(widget(u"btnStop")->isVisible());
    // tmrNetRadio must not be running once the stream plays.
    QVERIFY(!timer(u"tmrNetRadio")->isActive());
}

// A stream's name and genre show as the server sent them, cut to a length
// the labels can lay out.
void tst_PlaybackWindow::streamHeadersShowAsTyped_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("shown");
    // Markup must appear as its own characters and not be rendered, which is why each label's
    // format is checked too.
    const QByteArray markup = "<img src=\"file:///tmp/x.png\"><b>x</b>";
    QTest::newRow("markup") << markup << QString::fromLatin1(markup);
    // 5000 characters come out as the first 1000 followed by an ellipsis.
    QTest::newRow("long") << QByteArray(5000, 'n') << QString(QString(1000, u'n') + u'\u2026');
}

void tst_PlaybackWindow::streamHeadersShowAsTyped()
{
    QFETCH(QByteArray, header);
    QFETCH(QString, shown);
    LoopbackServer server;
    server.route("/s", icy().header("icy-name", header).header("icy-genre", header).header("icy-br", "128")
                           .body(mp3(3)).hold());
    QVERIFY(server.start());
    int index = 0;
    m_player->engine->RadioPlay(QString::fromLatin1(server.url("/s")), index, 50.0);
    QTRY_VERIFY_WITH_TIMEOUT(m_player->engine->isPlaying(), 10000);
    for (const auto name : {u"lblName", u"lblGenre"}) {
        QCOMPARE(m_player->text(name), shown);
        QCOMPARE(m_player->window->ctl<QLabel>(name)->textFormat(), Qt::PlainText);
    }
}

void tst_PlaybackWindow::failedPlay()
{
    LoopbackServer server;
    QVERIFY(server.start());
    // Set inside the handler: the play button must already be disabled while the error box is up,
    // and enabled again after it.
    bool playDisabledWhileShown = false;
    shell::setMessageHandler([&](const shell::MessageRequest &request) {
        m_boxes << request.title + u"|"_s + request.text;
        m_requests << request;
        playDisabledWhileShown = !widget(u"MyButton2")->isEnabled();
        return shell::MessageResult::Ok;
    });
    // The server has no route for this path, so the play fails and the error box appears.
    play(server.url("/nothing-here"));
    QCOMPARE(m_boxes, QStringList{u"Error|Momentan kann keine Verbindung mit diesem Sender aufgebaut werden!\r\n\r\n"
                                  u"error code: 22"_s});
    QCOMPARE(m_requests.first().icon, shell::MessageIcon::Warning);
    QCOMPARE(m_requests.first().owner, m_player->window.get());
    QVERIFY(playDisabledWhileShown);
    QCOMPARE(m_player->text(u"lblName"), u"Keine Wiedergabe möglich!"_s);
    QVERIFY(widget(u"MyButton2")->isEnabled());
    QVERIFY(widget(u"MyButton2")->isVisible());
    // After the failure Stop stays enabled and Record is disabled.
    QVERIFY(widget(u"btnStop")->isEnabled());
    QVERIFY(!widget(u"btnRecord")->isEnabled());
}

void tst_PlaybackWindow::everyFailedPlayShowsItsBox_data()
{
    QTest::addColumn<QByteArray>("what");
    QTest::addColumn<int>("code");
    // 404 asks for a path with no route; refused uses a port nothing listens on; silent gets a
    // held empty answer that sends no data, so the net timeout runs out.
    QTest::newRow("404") << QByteArray("404") << int(audio::ErrorCode::HttpStatus);
    QTest::newRow("refused") << QByteArray("refused") << int(audio::ErrorCode::Connect);
    QTest::newRow("silent server") << QByteArray("silent") << int(audio::ErrorCode::Timeout);
}

// Every failed play of the same station, pressed on the play button after
// the last box was closed, connects anew and shows its own box.
void tst_PlaybackWindow::everyFailedPlayShowsItsBox()
{
    QFETCH(QByteArray, what);
    QFETCH(int, code);
    LoopbackServer server;
    server.route("/silent", Response("").hold());
    QVERIFY(server.start());
    QByteArray url = server.url(what == "silent" ? "/silent" : "/missing");
    if (what == "refused") {
        // Listening and then closing at once leaves a local port with no listener, so the connect
        // is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        url = "http://127.0.0.1:" + QByteArray::number(closed.serverPort()) + "/";
        closed.close();
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.tvl"_s);
    // Station 5 takes the URL of this row, so the play button plays that URL.
    fixture::makeCatalogue(path, {fixture::station(5, u"Fünf"_s, {{u"SenderUrl"_s, QString::fromLatin1(url)}})});
    setDatabasePath(path);
    ReadStationRecord(5);
    auto *list = m_player->window->ctl<QTreeView>(u"ListView1");
    // The list gets one row; the view must not keep this local model after the test, see the end.
    QStandardItemModel rows;
    rows.appendRow({new QStandardItem(u"Fünf"_s)});
    list->setModel(&rows);
    // Shortens the wait of the silent row; put back to 4000 at the end of the test.
    m_player->engine->audio().setConfig(audio::ConfigOption::NetTimeout, 1500);

    const QString box = u"Error|Momentan kann keine Verbindung mit diesem Sender aufgebaut werden!\r\n\r\n"
                        u"error code: "_s + QString::number(code);
    // The user closes the first box and presses play at once: the press is
    // the next thing the window does after the box.
    auto *play = m_player->window->ctl<MyButton>(u"MyButton2");
    // After the first box the handler posts a click with a zero timeout, so the click lands after
    // the handler returns, as a user closing the box and pressing play.
    shell::setMessageHandler([&](const shell::MessageRequest &request) {
        m_boxes << request.title + u"|"_s + request.text;
        if (m_boxes.size() == 1)
            QTimer::singleShot(0, play, [play] { QTest::mouseClick(play, Qt::LeftButton); });
        return shell::MessageResult::Ok;
    });
    QTest::mouseClick(play, Qt::LeftButton);
    // Each press must give its own box, two in all, both with the same text.
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes.size(), 2, 10000);
    QCOMPARE(m_boxes, QStringList(2, box));
    QCOMPARE(m_player->text(u"lblName"), u"Keine Wiedergabe möglich!"_s);
    // A refused connect never reaches the server. The other rows need two requests, proving that
    // the second press connected anew.
    if (what != "refused")
        QCOMPARE(server.requests().size(), 2);
    QTRY_VERIFY(!m_player->engine->connectThreadRunning());
    QVERIFY(play->isVisible() && play->isEnabled());
    m_player->engine->audio().setConfig(audio::ConfigOption::NetTimeout, 4000);
    // Detaches the local model before it goes out of scope.
    list->setModel(nullptr);
}

void tst_PlaybackWindow::playSelectedStation()
{
    // Station 11 never answers, so its connect still runs when 12 is played.
    QTcpServer silent;
    // The socket listens but no answer ever comes, so station 11's connect is still running when
    // station 12 is played.
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.tvl"_s);
    // Absenkung sets the channel knob (30 and 75) and Counter starts at 4 and 9, so the counting
    // step shows which station was counted.
    fixture::makeCatalogue(path, {
        fixture::station(11, u"Elf"_s, {{u"SenderUrl"_s, u"http://127.0.0.1:%1/"_s.arg(silent.serverPort())},
                                        {u"Absenkung"_s, 30.0}, {u"Counter"_s, 4}}),
        fixture::station(12, u"Zwölf"_s, {{u"Ort"_s, u"Bonn"_s}, {u"Absenkung"_s, 75.0},
                                          {u"SenderLink"_s, u"http://zwoelf.invalid/"_s},
                                          {u"Counter"_s, 9}}),
    });
    setDatabasePath(path);
    auto *list = m_player->window->ctl<QTreeView>(u"ListView1");
    QStandardItemModel rows;
    list->setModel(&rows);

    ReadStationRecord(11);
    // An empty list must start no connect.
    m_player->binding->PlaySelectedStation(); // an empty list: nothing happens
    QVERIFY(!m_player->engine->connectThreadRunning());

    rows.appendRow({new QStandardItem(u"a"_s)});
    rows.appendRow({new QStandardItem(u"b"_s)});
    // Preset 3 is marked, toggled and yellow; playing a station must clear the mark and make it
    // white again.
    auto *preset = m_player->window->ctl<MyButton>(u"btnMemo(3)");
    preset->setTogglevalue(true);
    preset->setForecolor(QColor(0xFF, 0xFF, 0x00));

    m_player->binding->PlaySelectedStation();
    QVERIFY(m_player->engine->connectThreadRunning());
    // Station 11's Absenkung of 30 is already on the knob while its connect runs.
    QCOMPARE(int(m_player->knob2->Value()), 30);
    ReadStationRecord(12);
    // Station 12's place, web link, number, knob and buttons are set at once, while station 11's
    // connect is still running.
    m_player->binding->PlaySelectedStation();
    // The second station's steps run although only the first one connects.
    QCOMPARE(int(m_player->knob2->Value()), 75);
    QCOMPARE(m_player->text(u"lblOrt"), u"Bonn"_s);
    QCOMPARE(m_player->window->ctl<MyButton>(u"btnWeb")->tag(), u"http://zwoelf.invalid/"_s);
    QCOMPARE(m_player->engine->playedStationNr(), u"12"_s);
    QVERIFY(!preset->togglevalue());
    QCOMPARE(preset->forecolor(), QColor(0xFF, 0xFF, 0xFF));
    QVERIFY(timer(u"tmrProgress")->isActive());
    QVERIFY(widget(u"btnRecord")->isEnabled());
    QVERIFY(widget(u"btnStop")->isVisible());
    QTimer *chart = timer(u"tmrChart");
    QVERIFY(chart->isActive());
    // The count waits a minute of play; the test shortens that wait below.
    QCOMPARE(chart->interval(), 60000);

    // tmrChart's one tick (made short here) counts the second station.
    QSignalSpy ticked(chart, &QTimer::timeout);
    // A 10 ms start gives one quick tick. The timer stops after firing, so each play is counted
    // only once.
    chart->start(10);
    QVERIFY(ticked.wait(5000));
    QVERIFY(!chart->isActive());
    db::Database database;
    QVERIFY(database.open(path, db::Sharing::Shared, db::Access::ReadOnly));
    db::Recordset row;
    // Ordered by nr, station 11's row comes first.
    QVERIFY(row.open(database, u"SELECT nr, Counter FROM liste ORDER BY nr"_s, db::RecordsetKind::Snapshot));
    QCOMPARE(row.value(u"Counter")->toInt(), 4); // 11 is not counted
    QVERIFY(row.moveNext());
    // Station 12 went from 9 to 10 with the one tick.
    QCOMPARE(row.value(u"Counter")->toInt(), 10);
    row.close();
    database.close();
    list->setModel(nullptr);
}

// The meters' timer runs only while a stream plays; they show the level
// while it plays and nothing after.
void tst_PlaybackWindow::metersRunOnlyWhilePlaying()
{
    // The meter timer stays off until a stream plays; then it ticks every 10 ms.
    QTimer *meters = timer(u"Timer1");
    QVERIFY(!meters->isActive());
    LoopbackServer server;
    server.route("/s", icy().body(mp3(3)).rate(16000).body(mp3(3)).hold());
    QVERIFY(server.start());
    // 99 puts the channel knob near full, so the bars rise above zero.
    play(server.url("/s"), 99.0);
    QTRY_VERIFY_WITH_TIMEOUT(m_player->engine->isPlaying(), 10000);
    QVERIFY(meters->isActive());
    QCOMPARE(meters->interval(), 10);
    auto *left = m_player->window->ctl<QLabel>(u"picVUMeter(0)");
    QTRY_VERIFY_WITH_TIMEOUT(m_player->binding->meterBars()[0] > 0, 10000);
    const QImage image = left->grab().toImage();
    // A rising bar is blue at the meter's bottom middle; at the top the meter stays black.
    QCOMPARE(image.pixelColor(image.width() / 2, image.height() - 1), QColor(0, 0, 255));
    QCOMPARE(image.pixelColor(image.width() / 2, 0), QColor(Qt::black));

    m_player->engine->StopPlayback();
    QVERIFY(!meters->isActive());
    // Stopping zeroes both bars and repaints the meter black, not only the timer.
    QCOMPARE(m_player->binding->meterBars(), (std::array<int, 2>{0, 0}));
    const QImage cleared = left->grab().toImage();
    QCOMPARE(cleared.pixelColor(cleared.width() / 2, cleared.height() - 1), QColor(Qt::black));
}

// A tick repaints only what moved: both meters in one update, painted
// before the tick returns (nothing is left posted for later), nothing of the
// window around them, and nothing at all when nothing moved.
void tst_PlaybackWindow::meterTickRepaintsOnlyWhatMoved()
{
    LoopbackServer server;
    server.route("/s", icy().body(mp3(3)).rate(16000).body(mp3(3)).hold());
    QVERIFY(server.start());
    play(server.url("/s"), 99.0);
    QTRY_VERIFY_WITH_TIMEOUT(m_player->binding->meterBars()[0] > 0, 10000);
    // Ticks by hand from here; the clock would repaint the window too.
    timer(u"Timer1")->stop();
    timer(u"Timer2")->stop();
    QCoreApplication::processEvents();
    PaintLog log;
    m_player->window->installEventFilter(&log);
    for (QWidget *w : {widget(u"picVUMeter(0)"), widget(u"picVUMeter(1)")})
        w->installEventFilter(&log);

    // With the channel knob at 0 the bars empty whatever the level.
    m_player->engine->setChannelKnob(0);
    m_player->binding->UpdateLevelMeters();
    QCOMPARE(m_player->binding->meterBars(), (std::array<int, 2>{0, 0}));
    QCOMPARE(log.updateRequests, 1);
    QCOMPARE(log.paints.size(), 2);
    log.clear();
    // Nothing new on the next ticks: no paint, now or later.
    for (int tick = 0; tick < 3; ++tick) {
        m_player->binding->UpdateLevelMeters();
        QCoreApplication::processEvents();
    }
    QCOMPARE(log.paints, QStringList());
    QCOMPARE(log.updateRequests, 0);

    // Far past full scale: both bars fill their 19 x 93 pixel meters.
    m_player->engine->setChannelKnob(44000);
    m_player->binding->UpdateLevelMeters();
    QCOMPARE(m_player->binding->meterBars(), (std::array<int, 2>{93, 93}));
    QCOMPARE(log.updateRequests, 1);
    log.paints.sort();
    QCOMPARE(log.paints, (QStringList{u"picVUMeter(0) 0,0 19x93"_s, u"picVUMeter(1) 0,0 19x93"_s}));
    // Of the window only the skin under the meters.
    const QRegion meters = QRegion(widget(u"picVUMeter(0)")->geometry()) + widget(u"picVUMeter(1)")->geometry();
    // Whatever the window painted must lie inside the two meters' rectangles.
    QCOMPARE(log.windowPainted - meters, QRegion());
    log.clear();
    // No paint and no update request may follow the tick.
    QCoreApplication::processEvents();
    QCOMPARE(log.paints, QStringList());
    QCOMPARE(log.updateRequests, 0);
    m_player->window->removeEventFilter(&log);
    // Restored here, as cleanup leaves Timer2 alone.
    timer(u"Timer2")->start();
}

void tst_PlaybackWindow::gauge()
{
    LoopbackServer server;
    // icy-br:8 gives a buffer of 5000 bytes; 2500 of them are half.
    server.route("/s", icy().header("icy-br", "8").body(mp3().left(2500)).hold());
    QVERIFY(server.start());
    play(server.url("/s"));
    // While buffering, lblName shows the fill: 2500 of 5000 bytes give "puffern... 50%".
    QTRY_COMPARE(m_player->text(u"lblName"), u"puffern... 50%"_s);
    auto *bar = m_player->window->ctl<QProgressBar>(u"ProgressBar1");
    m_player->binding->ShowBufferFill();
    QCOMPARE(bar->value(), 50);
    QCOMPARE(m_player->text(u"lblProgress"), u"50%"_s);

    // A play's start empties the bar; the next tick fills it again, also
    // when the fill is the one it showed before.
    const PlayStart start(*m_player->window, *m_player->engine);
    start.stopBufferGauge();
    QCOMPARE(bar->value(), 0);
    m_player->binding->ShowBufferFill();
    QCOMPARE(bar->value(), 50);
    QCOMPARE(m_player->text(u"lblProgress"), u"50%"_s);
}

// A turn of a knob reaches the volumes; the booster shows on its button.
void tst_PlaybackWindow::knobsAndBooster()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.tvl"_s);
    fixture::makeCatalogue(path, {fixture::station(8, u"Acht"_s)});
    setDatabasePath(path);
    ReadStationRecord(8);

    // knob1 at 37 sets the audio volume to 0.37 and its label to "37 %".
    PlayerWindow::turn(m_player->knob1, 37);
    QCOMPARE(m_player->engine->audio().volume(), 0.37f);
    QCOMPARE(m_player->text(u"lblVol"), u"37 %"_s);
    PlayerWindow::turn(m_player->knob2, 42);
    QCOMPARE(m_player->engine->channelKnob(), 42);
    QCOMPARE(m_player->text(u"lblVolChan"), u"42 %"_s);
    // The channel knob's change starts tmrSavePegel. Calling SaveChannelVolume directly shows the
    // status form with the saved value; it is closed so it does not stay open into later tests.
    QTimer *save = timer(u"tmrSavePegel");
    QVERIFY(save->isActive());
    m_player->volume->SaveChannelVolume();
    QVERIFY(frmStatus::loaded());
    QCOMPARE(frmStatus::loaded()->lblStatus()->text(), u"\nVolume Sender 42 % gespeichert"_s);
    frmStatus::loaded()->close();

    // Tag "1" means off; a click turns the booster on, sets the tag to "0" and colours every state
    // cyan. A second click turns it off again, with tag "1" and white text.
    auto *booster = m_player->window->ctl<MyButton>(u"Command1");
    booster->setEnabled(true); // as a play enables it
    QCOMPARE(booster->tag(), u"1"_s);
    QTest::mouseClick(booster, Qt::LeftButton);
    QVERIFY(m_player->engine->boosterOn());
    QCOMPARE(booster->tag(), u"0"_s);
    for (MyButton::State state : {MyButton::State::Normal, MyButton::State::Hover, MyButton::State::Focus,
                                  MyButton::State::Pressed, MyButton::State::Disabled})
        QCOMPARE(booster->foreColor(state), QColor(0x00, 0xFF, 0xFF));
    QTest::mouseClick(booster, Qt::LeftButton);
    QCOMPARE(booster->tag(), u"1"_s);
    QCOMPARE(booster->foreColor(MyButton::State::Normal), QColor(0xFF, 0xFF, 0xFF));
    // Restores the full volume that knob1 lowered to 0.37 at the start.
    QVERIFY(m_player->engine->audio().setVolume(1.0f));
}

void tst_PlaybackWindow::boosterRestore_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("on");
    QTest::newRow("1") << u"1"_s << true;
    QTest::newRow("0") << u"0"_s << false;
    // With no stored setting the default "0" is restored, so this row passes the same text as the
    // "0" row.
    QTest::newRow("absent") << u"0"_s << false; // the setting's default
    // A text other than "0" and "1" turns the booster on here, as "ja" does.
    QTest::newRow("another text") << u"ja"_s << true;
}

// The start-up's restore: the stored text becomes the tag, then one click.
void tst_PlaybackWindow::boosterRestore()
{
    QFETCH(QString, stored);
    QFETCH(bool, on);
    // A stored "1" ends with the booster on and tag "0"; a stored "0" ends with it off and tag
    // "1".
    m_player->binding->restoreBooster(stored);
    auto *button = m_player->window->ctl<MyButton>(u"Command1");
    QCOMPARE(m_player->engine->boosterOn(), on);
    QCOMPARE(button->tag(), on ? u"0"_s : u"1"_s);
    const QColor colour = on ? QColor(0x00, 0xFF, 0xFF) : QColor(0xFF, 0xFF, 0xFF);
    for (MyButton::State state : {MyButton::State::Normal, MyButton::State::Hover, MyButton::State::Focus,
                                  MyButton::State::Pressed, MyButton::State::Disabled})
        QCOMPARE(button->foreColor(state), colour);
    // The setting is stored back as "1" or "0", so "ja" becomes "1".
    QCOMPARE(m_player->binding->boosterSetting(), on ? u"1"_s : u"0"_s);
}

// QTEST_MAIN makes a full application, which the window and its widgets need.
QTEST_MAIN(tst_PlaybackWindow)
#include "tst_playbackwindow.moc"
