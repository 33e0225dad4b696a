// Recording in the program: the main window's record button while the
// playback engine plays a loopback station.

#include "platform/controls/mybutton.h"
#include "platform/shell/messagebox.h"
#include "engine/clsfileio.h"
#include "engine/recording.h"
#include "tests/recording/recordingcheck.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/playerwindow.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;
using namespace tonvista;
using testsupport::LoopbackServer;
using testsupport::Response;

class RecordingProgramTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void recordButtonRecordsThePlayingStation();
    void lastFileEndsAfterAWholeFrame_data();
    void lastFileEndsAfterAWholeFrame();
    void stationWithoutMp3StopsRecording();

private:
    // Plays url as the play button does and waits until output has started.
    void playUntilOutput(const QByteArray &url);
    void clickRecord();

    std::unique_ptr<testsupport::PlayerWindow> m_player;
    frmNetRadio *m_window = nullptr;
    PlaybackEngine *m_engine = nullptr;
    MyButton *m_btnRecord = nullptr;
    QTimer *m_tmrRecord = nullptr;
    std::unique_ptr<QTemporaryDir> m_tmp;
    QStringList m_boxes;
};

// A window of its own for each test: closing the program ends its engine.
void RecordingProgramTest::init()
{
    m_player = std::make_unique<testsupport::PlayerWindow>();
    QVERIFY(m_player->ok());
    m_window = m_player->window.get();
    m_engine = m_player->engine.get();
    QVERIFY(!m_engine->startAudio().has_value());
    m_btnRecord = m_window->ctl<MyButton>(u"btnRecord");
    m_tmrRecord = m_window->ctl<QTimer>(u"tmrRecord");
    QVERIFY(m_btnRecord && m_tmrRecord);
    m_window->show();

    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    Recording::instance().setRecordingsFolder(m_tmp->path() + u'/');
    m_boxes.clear();
    shell::setMessageHandler([this](const shell::MessageRequest &request) {
        m_boxes << request.title + u"|"_s + request.text;
        return shell::MessageResult::Ok;
    });
}

void RecordingProgramTest::cleanup()
{
    m_engine->StopPlayback();
    Recording::instance().setRecordRequested(false);
    Recording::instance().setClock({});
    shell::setMessageHandler({});
    m_player.reset();
}

void RecordingProgramTest::playUntilOutput(const QByteArray &url)
{
    int index = 0;
    m_engine->RadioPlay(QString::fromLatin1(url), index, {});
    QTRY_VERIFY_WITH_TIMEOUT(!m_engine->connectThreadRunning(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(m_engine->isPlaying(), 10000);
}

void RecordingProgramTest::clickRecord()
{
    QVERIFY(m_btnRecord->isEnabled());
    QTest::mouseClick(m_btnRecord, Qt::LeftButton);
    QVERIFY(Recording::instance().recordRequested());
    QVERIFY(m_tmrRecord->isActive());
}

void RecordingProgramTest::recordButtonRecordsThePlayingStation()
{
    constexpr int MetaInterval = 8192;
    const QByteArray audio = testsupport::fixture("tone440.mp3").repeated(5);
    // Icecast's burst on connect fills the buffer past 65 %; then the
    // station sends at twice its rate, the titles with the audio.
    constexpr qsizetype Two = 12 * MetaInterval;
    constexpr qsizetype Three = 16 * MetaInterval;
    Response radio(QByteArrayLiteral("ICY 200 OK"));
    radio.header("content-type", "audio/mpeg").header("icy-br", "128")
        .header("icy-metaint", QByteArray::number(MetaInterval)).metaInterval(MetaInterval)
        .meta("StreamTitle='One';").body(audio.left(7 * MetaInterval)).rate(32000)
        .body(audio.mid(7 * MetaInterval, Two - 8 * MetaInterval)).meta("StreamTitle='Two';")
        .body(audio.mid(Two - MetaInterval, Three - Two)).meta("StreamTitle='Three';")
        .body(audio.mid(Three - MetaInterval));
    LoopbackServer server;
    server.route("/radio", radio);
    QVERIFY(server.start());

    playUntilOutput(server.url("/radio"));
    QCOMPARE(m_window->ctl<QLabel>(u"lblSong")->text(), u"One"_s);
    clickRecord();

    // The end of the stream gives the stopped look, which ends recording.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->ctl<QLabel>(u"lblName")->text(), u"Keine Wiedergabe"_s, 30000);
    QVERIFY(!Recording::instance().recordRequested());
    QVERIFY(!m_btnRecord->togglevalue());
    QVERIFY(!m_tmrRecord->isActive());

    // "One" from the first frame after the click; "Two" and "Three" from the
    // first frame at or after their place in the stream.
    const QList<qsizetype> starts = recordingcheck::frameStarts(audio, 0);
    const qsizetype twoFrom = recordingcheck::frameAtOrAfter(starts, Two, audio.size());
    const qsizetype threeFrom = recordingcheck::frameAtOrAfter(starts, Three, audio.size());
    const QDir dir(m_tmp->path());
    QCOMPARE(dir.entryList(QDir::Files).size(), 3);
    QMap<QString, QByteArray> recorded;
    QStringList paths;
    for (const QString &title : {u"One"_s, u"Two"_s, u"Three"_s}) {
        const QStringList names = dir.entryList({u"Tonvista#*#"_s + title + u".mp3"_s}, QDir::Files);
        QVERIFY2(names.size() == 1, qPrintable(title));
        QFile file(dir.filePath(names.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        recorded.insert(title, file.readAll());
        paths << file.fileName();
    }
    const QStringList errors = recordingcheck::decodeErrors(paths);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    const QByteArray &one = recorded[u"One"_s];
    QVERIFY(!one.isEmpty());
    QVERIFY2(starts.contains(twoFrom - one.size()), "the first file does not begin at a frame");
    QVERIFY2(audio.mid(twoFrom - one.size(), one.size()) == one, "the first file is not the stream's");
    QVERIFY(recorded[u"Two"_s] == audio.mid(twoFrom, threeFrom - twoFrom));
    QVERIFY(recorded[u"Three"_s] == audio.mid(threeFrom));
}

void RecordingProgramTest::lastFileEndsAfterAWholeFrame_data()
{
    QTest::addColumn<bool>("close");
    QTest::addColumn<QByteArray>("title");
    QTest::newRow("recording switched off") << false << QByteArray("Switched off");
    QTest::newRow("program closed while recording") << true << QByteArray("Closed");
}

// The station goes on sending; the file is cut wherever the last chunk
// before the switch or the close ended, and must still end with a whole frame.
void RecordingProgramTest::lastFileEndsAfterAWholeFrame()
{
    QFETCH(bool, close);
    QFETCH(QByteArray, title);
    constexpr int MetaInterval = 8192;
    const QByteArray audio = testsupport::fixture("tone440.mp3").repeated(40);
    LoopbackServer server;
    server.route("/radio", Response(QByteArrayLiteral("ICY 200 OK"))
                               .header("content-type", "audio/mpeg").header("icy-br", "128")
                               .header("icy-metaint", QByteArray::number(MetaInterval)).metaInterval(MetaInterval)
                               .meta("StreamTitle='" + title + "';").body(audio.left(6 * MetaInterval)).rate(24000)
                               .body(audio.mid(6 * MetaInterval)).hold());
    QVERIFY(server.start());

    playUntilOutput(server.url("/radio"));
    clickRecord();
    QTRY_VERIFY_WITH_TIMEOUT(QDir(m_tmp->path()).entryList(QDir::Files).size() == 1, 10000);
    const QString path = QDir(m_tmp->path()).filePath(QDir(m_tmp->path()).entryList(QDir::Files).first());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 20 * 417, 20000);

    if (close)
        m_engine->shutDown();
    else
        QTest::mouseClick(m_btnRecord, Qt::LeftButton);
    // The writer lets the file go once it has closed it.
    clsFileIo other;
    QTRY_VERIFY_WITH_TIMEOUT(other.OpenFile(path), 20000);
    other.CloseFile();

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray recorded = file.readAll();
    QVERIFY(recorded.startsWith("\xff\xfb"));
    QCOMPARE(recordingcheck::wholeFramesEnd(recorded), recorded.size());
    QVERIFY2(audio.contains(recorded), "the file is not the stream's");
    const QStringList errors = recordingcheck::decodeErrors({path});
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
}

// An AAC station: ten seconds after recording was switched on, the record
// button is released and one box says why; no file is left behind.
void RecordingProgramTest::stationWithoutMp3StopsRecording()
{
    const QByteArray aac = testsupport::fixture("tone440.aac");
    LoopbackServer server;
    server.route("/aac", Response(QByteArrayLiteral("ICY 200 OK"))
                             .header("content-type", "audio/aac").header("icy-br", "64")
                             .header("icy-metaint", "4000").metaInterval(4000)
                             .meta("StreamTitle='Kein MP3';").body(aac.repeated(4))
                             .rate(8256).body(aac.repeated(20)).hold());
    QVERIFY(server.start());
    std::atomic<int> seconds{0};
    Recording::instance().setClock(
        [&] { return std::chrono::steady_clock::now() + std::chrono::seconds(seconds.load()); });

    playUntilOutput(server.url("/aac"));
    clickRecord();
    // Each look at the clock finds it a second later: the count runs while
    // the station's chunks come.
    QTRY_VERIFY_WITH_TIMEOUT((++seconds, !m_boxes.isEmpty()), 15000);
    QCOMPARE(m_boxes, QStringList{u"Fehler!|Dieser Sender kann nicht aufgenommen werden: Er sendet kein MP3-Format."
                                  u"\r\n\r\nDie Aufnahme wurde beendet."_s});
    QVERIFY(!Recording::instance().recordRequested());
    QVERIFY(!m_btnRecord->togglevalue());
    QCOMPARE(m_btnRecord->toolTip(), u"Aufnahme starten"_s);
    QVERIFY(!m_tmrRecord->isActive());
    QVERIFY(m_btnRecord->isEnabled()); // the station plays on
    QVERIFY(QDir(m_tmp->path()).entryList(QDir::Files).isEmpty());
}

QTEST_MAIN(RecordingProgramTest)
#include "tst_recordingprogram.moc"
