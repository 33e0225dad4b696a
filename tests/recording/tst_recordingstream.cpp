// Recording a real stream: the audio engine downloads from a loopback ICY
// server whose title changes twice, and the recording gets the chunks and
// titles the way the player hands them over.

#include "platform/audio/audioengine.h"
#include "player/ansitext.h"
#include "player/recording.h"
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
    void threeTitlesGiveThreeFiles();

private:
    audio::AudioEngine m_engine;
};

void RecordingStreamTest::initTestCase()
{
    QVERIFY2(m_engine.init(), "no audio output");
}

void RecordingStreamTest::threeTitlesGiveThreeFiles()
{
    constexpr int MetaInterval = 8192;
    const QByteArray mp3 = testsupport::fixture("tone440.mp3");
    QVERIFY(mp3.size() >= 3 * MetaInterval);

    // Before the first title (not recorded), then three titles of three
    // metadata intervals each; the first opens with bytes that hold no
    // frame sync, so its file begins at the first frame.
    const QByteArray before = mp3.left(MetaInterval);
    const QByteArray junk(100, '\x55');
    const QByteArray one = junk + mp3.left(3 * MetaInterval - junk.size());
    const QByteArray two = mp3.mid(MetaInterval / 2 + 1, 3 * MetaInterval);
    const QByteArray three = mp3.mid(417, 2 * MetaInterval + 1000);
    const auto titled = [](Response &r, const QByteArray &segment, const QByteArray &nextTitle) {
        // The next title goes into the block after the segment's last byte;
        // the pause lets its change take effect before the next bytes come.
        r.body(segment.left(segment.size() - MetaInterval)).meta(nextTitle).body(segment.right(MetaInterval)).pause(500);
    };
    Response radio(QByteArrayLiteral("ICY 200 OK"));
    radio.header("icy-name", "Loopback").header("icy-metaint", QByteArray::number(MetaInterval))
        .metaInterval(MetaInterval).pause(500);
    titled(radio, before, "StreamTitle='One';StreamUrl='';");
    titled(radio, one, "StreamTitle='Two';StreamUrl='';");
    titled(radio, two, "StreamTitle='Three';");
    radio.body(three);

    LoopbackServer server;
    server.route("/radio", radio);
    QVERIFY(server.start());

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString folder = tmp.path() + u'/';
    Recording &recording = Recording::instance();
    recording.setRecordingsFolder(folder);
    recording.setRecordRequested(true);

    std::atomic<bool> ended{false};
    const auto download = [&](const char *buffer, std::uint32_t length, void *) {
        if (buffer != nullptr && length == 0)
            return; // the header block is the status line's
        recording.onStreamDownload(buffer, length);
        if (buffer == nullptr)
            ended.store(true);
    };
    const audio::StreamHandle stream = m_engine.createStream(server.url("/radio"), download);
    QVERIFY2(stream != 0, qPrintable(QString::number(audio::AudioEngine::lastErrorCode())));
    const auto readTitle = [&] {
        const QByteArray meta = m_engine.tags(stream, audio::TagType::Meta);
        if (meta.isNull())
            return;
        if (const std::optional<QString> title = parseStreamTitle(AnsiPtrToString(meta)))
            recording.titleRead(*title);
    };
    m_engine.setSync(stream, audio::SyncType::Meta, 0, [&](auto...) { readTitle(); });
    readTitle();
    QVERIFY(m_engine.play(stream));
    QTRY_VERIFY_WITH_TIMEOUT(ended.load(), 30000);

    const QDir dir(folder);
    QCOMPARE(dir.entryList(QDir::Files).size(), 3);
    const QList<QPair<QString, QByteArray>> expected{{u"One"_s, one}, {u"Two"_s, two}, {u"Three"_s, three}};
    for (const auto &[title, segment] : expected) {
        const QStringList names = dir.entryList({u"Tonvista#*#"_s + title + u".mp3"_s}, QDir::Files);
        QVERIFY2(names.size() == 1, qPrintable(title));
        QFile file(dir.filePath(names.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // From the first frame sync on: its pair and the byte after it, then
        // every byte of the title's part of the stream.
        const qsizetype sync = segment.indexOf(QByteArray::fromHex("fffb"));
        QCOMPARE(file.readAll(), segment.mid(sync, 3) + segment);
    }
}

QTEST_MAIN(RecordingStreamTest)
#include "tst_recordingstream.moc"
