// Recording a real stream: the audio engine downloads from a loopback ICY
// server whose titles change at known places, one of them in every metadata
// block for a while, with no pause anywhere. The download procedure hands
// the recording its chunks and, between them, the title changes.

#include "platform/audio/audioengine.h"
#include "engine/ansitext.h"
#include "engine/recording.h"
#include "tests/recording/recordingcheck.h"
#include "tests/support/loopbackserver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace Qt::StringLiterals;
using namespace tonvista;
using testsupport::LoopbackServer;
using testsupport::Response;

class RecordingStreamTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void titlesSplitWhereTheyStand();

private:
    audio::AudioEngine m_engine;
};

void RecordingStreamTest::initTestCase()
{
    QVERIFY2(m_engine.init(), "no audio output");
}

void RecordingStreamTest::titlesSplitWhereTheyStand()
{
    constexpr int MetaInterval = 1000;
    // 100 bytes of junk, then MPEG frames; titles at these audio positions.
    const QByteArray audio = QByteArray(100, '\x55') + testsupport::fixture("tone440.mp3").repeated(3);
    QList<QPair<qsizetype, QString>> titles{{1000, u"One"_s}, {20000, u"Two;2"_s}};
    for (int block = 30; block <= 60; ++block)
        titles.append({block * MetaInterval, u"Flood %1"_s.arg(block)});
    titles.append({80000, u"Last"_s});

    // A block's text goes out with the block at its position.
    Response radio(QByteArrayLiteral("ICY 200 OK"));
    radio.header("content-type", "audio/mpeg").header("icy-metaint", QByteArray::number(MetaInterval))
        .metaInterval(MetaInterval);
    qsizetype sent = 0;
    for (const auto &[position, title] : titles) {
        radio.body(audio.mid(sent, position - MetaInterval - sent));
        radio.meta("StreamTitle='" + title.toUtf8() + "';StreamUrl='';");
        sent = position - MetaInterval;
    }
    radio.body(audio.mid(sent));

    LoopbackServer server;
    server.route("/radio", radio);
    QVERIFY(server.start());

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString folder = tmp.path() + u'/';
    Recording recording;
    recording.setRecordingsFolder(folder);
    recording.setRecordRequested(true);

    std::atomic<bool> ended{false};
    const auto download = [&](const char *buffer, std::uint32_t length, void *) {
        recording.onStreamDownload(buffer, length);
        if (buffer == nullptr)
            ended.store(true);
    };
    const auto meta = [&](const QByteArray &text, void *) {
        if (const std::optional<QString> title = parseStreamTitle(AnsiPtrToString(text)))
            recording.titleRead(*title);
    };
    const audio::StreamHandle stream = m_engine.createStream(server.url("/radio"), download, nullptr, meta);
    QVERIFY2(stream != 0, qPrintable(QString::number(audio::AudioEngine::lastErrorCode())));
    QVERIFY(m_engine.play(stream));
    QTRY_VERIFY_WITH_TIMEOUT(ended.load(), 30000);

    // Each title's file: from the first frame at or after its position to
    // the first frame at or after the next title's.
    const QList<qsizetype> starts = recordingcheck::frameStarts(audio, 100);
    const QDir dir(folder);
    QCOMPARE(dir.entryList(QDir::Files).size(), titles.size());
    QStringList paths;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const QString &title = titles.at(i).second;
        const qsizetype from = recordingcheck::frameAtOrAfter(starts, titles.at(i).first, audio.size());
        const qsizetype to = i + 1 < titles.size()
                                 ? recordingcheck::frameAtOrAfter(starts, titles.at(i + 1).first, audio.size())
                                 : audio.size();
        const QStringList names = dir.entryList({u"Tonvista#*#"_s + title + u".mp3"_s}, QDir::Files);
        QVERIFY2(names.size() == 1, qPrintable(title));
        QFile file(dir.filePath(names.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(file.readAll() == audio.mid(from, to - from), qPrintable(title));
        paths << file.fileName();
    }
    const QStringList errors = recordingcheck::decodeErrors(paths);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
}

QTEST_GUILESS_MAIN(RecordingStreamTest)
#include "tst_recordingstream.moc"
