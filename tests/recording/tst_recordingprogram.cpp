// Recording in the program: the main window's record button while the
// playback engine plays a loopback station whose title changes twice.

#include "knob/knob.h"
#include "platform/controls/mybutton.h"
#include "player/frmnetradio.h"
#include "player/playback.h"
#include "player/recording.h"
#include "tests/support/loopbackserver.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace tonvista;
using testsupport::LoopbackServer;
using testsupport::Response;

class RecordingProgramTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void recordButtonRecordsThePlayingStation();
};

void RecordingProgramTest::recordButtonRecordsThePlayingStation()
{
    frmNetRadio window;
    QVERIFY2(window.definitionError().isEmpty(), qPrintable(window.definitionError()));
    auto *knob2 = new Knob(&window);
    PlaybackEngine engine(&window);
    engine.setKnobs(nullptr, knob2);
    engine.connectWindow();
    QVERIFY(!engine.startAudio().has_value());

    auto *btnRecord = window.ctl<MyButton>(u"btnRecord");
    auto *label4 = window.ctl<QLabel>(u"Label4");
    auto *tmrRecord = window.ctl<QTimer>(u"tmrRecord");
    QVERIFY(btnRecord && label4 && tmrRecord);
    // Wired as the start-up wires them.
    connect(btnRecord, &MyButton::clicked, this,
            [&] { ToggleRecording(btnRecord, label4, tmrRecord); });
    connect(tmrRecord, &QTimer::timeout, this, [&] { BlinkRecordCaption(label4); });

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    Recording::instance().setRecordingsFolder(tmp.path() + u'/');

    constexpr int MetaInterval = 8192;
    const QByteArray mp3 = testsupport::fixture("tone440.mp3").repeated(2);
    const QByteArray before = mp3.left(7 * MetaInterval); // fills the buffer past 65 %
    const QByteArray one = mp3.mid(5, 3 * MetaInterval);
    const QByteArray two = mp3.mid(1111, 3 * MetaInterval);
    const QByteArray three = mp3.mid(333, 2 * MetaInterval + 500);
    Response radio(QByteArrayLiteral("ICY 200 OK"));
    radio.header("content-type", "audio/mpeg").header("icy-br", "128")
        .header("icy-metaint", QByteArray::number(MetaInterval)).metaInterval(MetaInterval)
        .meta("StreamTitle='One';").body(before).pause(800)
        .body(one.left(2 * MetaInterval)).meta("StreamTitle='Two';").body(one.mid(2 * MetaInterval)).pause(500)
        .body(two.left(2 * MetaInterval)).meta("StreamTitle='Three';").body(two.mid(2 * MetaInterval)).pause(500)
        .body(three);
    const QByteArray stream = before + one + two + three;
    LoopbackServer server;
    server.route("/radio", radio);
    QVERIFY(server.start());

    window.show();
    int index = 0;
    engine.RadioPlay(QString::fromLatin1(server.url("/radio")), index, {});
    QTRY_VERIFY_WITH_TIMEOUT(!engine.connectThreadRunning(), 10000);
    QCoreApplication::processEvents();
    QTRY_VERIFY_WITH_TIMEOUT((engine.StartBufferedStream(), !window.ctl<QTimer>(u"tmrNetRadio")->isActive()),
                             10000);
    QCOMPARE(window.ctl<QLabel>(u"lblSong")->text(), u"One"_s);

    QVERIFY(btnRecord->isEnabled());
    QTest::mouseClick(btnRecord, Qt::LeftButton);
    QVERIFY(Recording::instance().recordRequested());
    QVERIFY(tmrRecord->isActive());

    // The end of the stream gives the stopped look, which ends recording.
    QTRY_COMPARE_WITH_TIMEOUT(window.ctl<QLabel>(u"lblName")->text(), u"Keine Wiedergabe"_s, 30000);
    QVERIFY(!Recording::instance().recordRequested());
    QVERIFY(!btnRecord->togglevalue());
    QVERIFY(!tmrRecord->isActive());

    // One file per title; together they hold the stream from the first
    // recorded frame sync to its end, each file beginning with its header.
    const QDir dir(tmp.path());
    QCOMPARE(dir.entryList(QDir::Files).size(), 3);
    QByteArray recorded;
    for (const QString &title : {u"One"_s, u"Two"_s, u"Three"_s}) {
        const QStringList names = dir.entryList({u"Tonvista#*#"_s + title + u".mp3"_s}, QDir::Files);
        QVERIFY2(names.size() == 1, qPrintable(title));
        QFile file(dir.filePath(names.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QByteArray body = bytes.mid(3);
        const qsizetype sync = body.indexOf(QByteArray::fromHex("fffb"));
        // The byte after the pair is 0 when the pair ended its chunk.
        QVERIFY2(sync >= 0 && bytes.startsWith(QByteArray::fromHex("fffb"))
                     && (bytes.at(2) == body.at(sync + 2) || bytes.at(2) == 0),
                 qPrintable(title));
        recorded += body;
    }
    QVERIFY(recorded.size() >= one.size() + two.size() + three.size());
    QVERIFY2(stream.endsWith(recorded), "bytes lost or changed between the files");
    engine.audio().freeStream(engine.streamHandle());
}

QTEST_MAIN(RecordingProgramTest)
#include "tst_recordingprogram.moc"
