// The recording: the frame follower, the writer and the recording state,
// driven through a fake download procedure. The test hands chunks, title
// changes and switch clicks to the recording in the order a stream's
// download thread would and checks the files on disk.

#include "platform/controls/mybutton.h"
#include "engine/clsfileio.h"
#include "engine/mpegframes.h"
#include "player/recordbutton.h"
#include "engine/recording.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;
using tonvista::clsFileIo;
using tonvista::MpegFrameScanner;
using tonvista::Recording;

namespace {

const QDateTime T0(QDate(2026, 12, 14), QTime(16, 5, 9));

// A frame: its header, then fill up to its length.
QByteArray frame(const char *headerHex, int length, char fill)
{
    QByteArray f = QByteArray::fromHex(headerHex);
    return f + QByteArray(length - f.size(), fill);
}

// The station's stream: ten frames of MPEG-1 layer III, 128 kbps, 44.1 kHz
// (417 bytes), each filled with a letter of its own.
constexpr int F = 417;
QByteArray stationStream()
{
    QByteArray s;
    for (int i = 0; i < 10; ++i)
        s += frame("fffb9064", F, char('a' + i));
    return s;
}
const QByteArray Stream = stationStream();
QByteArray frames(int from, int to) { return Stream.mid(from * F, (to - from) * F); }
QByteArray bytes(int from, int to) { return Stream.mid(from, to - from); }

// Another station: 128 kbps at 48 kHz, 384-byte frames.
QByteArray otherStation(int from, int to)
{
    QByteArray s;
    for (int i = from; i < to; ++i)
        s += frame("fffb9464", 384, char('A' + i));
    return s;
}

// Bytes of no MPEG frame: a tag, and a false header whose frame is not
// followed by another.
const QByteArray Junk = "ID3\x03" + QByteArray(20, '\0') + "xyz" + QByteArray::fromHex("fffb9064") + QByteArray(120, 'j');
// AAC, Ogg and the like: no MPEG audio frame anywhere.
const QByteArray NoFrames = QByteArray::fromHex("fff15080") + QByteArray(2000, 'n');

QString fileName(int seconds, const QString &title)
{
    return u"Tonvista#"_s + T0.addSecs(seconds).toString(u"ddMMyyHHmmss"_s) + u'#' + title + u".mp3"_s;
}

// One thing that happens to the recording while a stream plays.
struct Step {
    enum Kind { Title, Chunk, On, Off, End, RemoveFolder, MakeFolder } kind;
    QString title;
    int seconds = 0;
    QByteArray data;
};
Step title(const QString &text, int seconds = 0) { return {Step::Title, text, seconds, {}}; }
Step chunk(const QByteArray &data) { return {Step::Chunk, {}, 0, data}; }
const Step On{Step::On, {}, 0, {}};
const Step Off{Step::Off, {}, 0, {}};
const Step End{Step::End, {}, 0, {}};
const Step RemoveFolder{Step::RemoveFolder, {}, 0, {}};
const Step MakeFolder{Step::MakeFolder, {}, 0, {}};

using Steps = QList<Step>;
using Files = QMap<QString, QByteArray>;

// The bytes as chunks of size bytes.
Steps pieces(const QByteArray &data, int size)
{
    Steps steps;
    for (qsizetype at = 0; at < data.size(); at += size)
        steps.append(chunk(data.mid(at, size)));
    return steps;
}

QString longTitle(int length)
{
    QString text;
    for (int i = 0; i < length; ++i)
        text.append(QChar(u'a' + i % 26));
    return text;
}

} // namespace

Q_DECLARE_METATYPE(Steps)

class RecordingTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void frameHeader_data();
    void frameHeader();
    void scannerFollowsFrames_data();
    void scannerFollowsFrames();
    void otherKindConfirmsNoFrame_data();
    void otherKindConfirmsNoFrame();
    void sequence_data();
    void sequence();
    void streamWithoutFramesSwitchesOff();
    void fileStaysLockedWhileRecording();
    void lockedFileIsRetried();
    void failedWriteIsUndone();
    void writeErrorSwitchesOff();
    void failureText_data();
    void failureText();

    void removeInvalidChars_data();
    void removeInvalidChars();
    void fileNameRule_data();
    void fileNameRule();
    void longTitleFitsAFileName_data();
    void longTitleFitsAFileName();

    void toggleRecording();
    void blinkRecordCaption_data();
    void blinkRecordCaption();
    void openRecordingsFolder();

public Q_SLOTS:
    void openedByShell(const QUrl &url) { m_opened.append(url); }

private:
    void run(const Steps &steps);
    [[nodiscard]] Files files() const;

    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<Recording> m_recording;
    QList<Recording::FailureReport> m_failures;
    QString m_folder;
    QList<QUrl> m_opened;
};

void RecordingTest::initTestCase()
{
    // A failed write past the file size limit must give EFBIG, not end us.
    std::signal(SIGXFSZ, SIG_IGN);
}

void RecordingTest::init()
{
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    m_folder = m_tmp->path() + u"/Aufnahmen/"_s;
    QVERIFY(QDir().mkpath(m_folder));
    m_recording = std::make_unique<Recording>();
    m_recording->setRecordingsFolder(m_folder);
    m_failures.clear();
    m_recording->setFailureHandler([this](const Recording::FailureReport &r) { m_failures.append(r); });
}

void RecordingTest::run(const Steps &steps)
{
    for (const Step &step : steps) {
        switch (step.kind) {
        case Step::Title:
            m_recording->titleRead(step.title, T0.addSecs(step.seconds));
            break;
        case Step::Chunk:
            m_recording->onStreamDownload(step.data.constData(), quint32(step.data.size()));
            break;
        case Step::On:
        case Step::Off:
            m_recording->setRecordRequested(step.kind == Step::On);
            break;
        case Step::End:
            m_recording->onStreamDownload(nullptr, 0);
            break;
        case Step::RemoveFolder:
            QVERIFY(QDir(m_folder).removeRecursively());
            break;
        case Step::MakeFolder:
            QVERIFY(QDir().mkpath(m_folder));
            break;
        }
    }
}

Files RecordingTest::files() const
{
    Files found;
    const QDir dir(m_folder);
    for (const QString &name : dir.entryList(QDir::Files)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            found.insert(name, file.readAll());
    }
    return found;
}

void RecordingTest::frameHeader_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("length"); // 0: no frame
    QTest::addColumn<int>("sampleRate");

    QTest::newRow("MPEG-1 layer III, 128 kbps, 44.1 kHz") << QByteArray("fffb9064") << 417 << 44100;
    QTest::newRow("padded") << QByteArray("fffb9264") << 418 << 44100;
    QTest::newRow("with CRC") << QByteArray("fffa9064") << 417 << 44100;
    QTest::newRow("320 kbps at 32 kHz") << QByteArray("fffbe864") << 1440 << 32000;
    QTest::newRow("MPEG-2 layer III, 64 kbps, 22.05 kHz") << QByteArray("fff38064") << 208 << 22050;
    QTest::newRow("MPEG-2.5 layer III, 32 kbps, 8 kHz") << QByteArray("ffe34864") << 288 << 8000;
    QTest::newRow("MPEG-1 layer II, 192 kbps, 48 kHz") << QByteArray("fffda464") << 576 << 48000;
    QTest::newRow("MPEG-2 layer II, 160 kbps, 16 kHz") << QByteArray("fff5e864") << 1440 << 16000;
    QTest::newRow("MPEG-1 layer I, 384 kbps, 32 kHz, padded") << QByteArray("ffffca64") << 580 << 32000;
    QTest::newRow("MPEG-2 layer I, 32 kbps, 22.05 kHz") << QByteArray("fff71064") << 68 << 22050;
    QTest::newRow("reserved version") << QByteArray("ffeb9064") << 0 << 0;
    QTest::newRow("reserved layer") << QByteArray("fff99064") << 0 << 0;
    QTest::newRow("free format") << QByteArray("fffb0064") << 0 << 0;
    QTest::newRow("bad bit rate") << QByteArray("fffbf064") << 0 << 0;
    QTest::newRow("reserved sample rate") << QByteArray("fffb9c64") << 0 << 0;
    QTest::newRow("sync cut short") << QByteArray("ff7b9064") << 0 << 0;
    QTest::newRow("AAC (ADTS)") << QByteArray("fff15080") << 0 << 0;
}

void RecordingTest::frameHeader()
{
    QFETCH(QByteArray, header);
    QFETCH(int, length);
    QFETCH(int, sampleRate);
    const QByteArray bytes = QByteArray::fromHex(header);
    const auto parsed = tonvista::audio::parseMpegFrameHeader(reinterpret_cast<const unsigned char *>(bytes.constData()));
    QCOMPARE(parsed.has_value(), length > 0);
    if (parsed) {
        QCOMPARE(parsed->length, length);
        QCOMPARE(parsed->sampleRate, sampleRate);
    }
}

void RecordingTest::scannerFollowsFrames_data()
{
    QTest::addColumn<QList<QByteArray>>("frameList");
    QTest::addColumn<int>("chunkSize");

    const QList<QByteArray> layer3{frame("fffb9064", 417, 'a'), frame("fffb9264", 418, 'b'),
                                   frame("fffbb064", 626, 'c'), frame("fffb9064", 417, 'd'),
                                   frame("fffb9264", 418, 'e')};
    const QList<QByteArray> crc{frame("fffa9064", 417, 'a'), frame("fffa9064", 417, 'b'),
                                frame("fffa9264", 418, 'c'), frame("fffa9064", 417, 'd')};
    const QList<QByteArray> mpeg2{frame("fff38064", 208, 'a'), frame("fff38264", 209, 'b'),
                                  frame("fff38064", 208, 'c'), frame("fff38064", 208, 'd')};
    const QList<QByteArray> mpeg25{frame("ffe34864", 288, 'a'), frame("ffe34864", 288, 'b'),
                                   frame("ffe34a64", 289, 'c'), frame("ffe34864", 288, 'd')};
    const QList<QByteArray> layer2{frame("fffda464", 576, 'a'), frame("fffda464", 576, 'b'),
                                   frame("fffda664", 577, 'c'), frame("fffda464", 576, 'd')};
    const QList<QByteArray> layer1{frame("ffffc864", 576, 'a'), frame("ffffca64", 580, 'b'),
                                   frame("ffffc864", 576, 'c'), frame("ffffc864", 576, 'd')};
    for (int size : {1, 3, 100, 417, 100000}) {
        QTest::addRow("layer III, bit rates and padding vary, chunks of %d", size) << layer3 << size;
        QTest::addRow("CRC, chunks of %d", size) << crc << size;
        QTest::addRow("MPEG-2, chunks of %d", size) << mpeg2 << size;
        QTest::addRow("MPEG-2.5, chunks of %d", size) << mpeg25 << size;
        QTest::addRow("layer II, chunks of %d", size) << layer2 << size;
        QTest::addRow("layer I, chunks of %d", size) << layer1 << size;
    }
}

// Junk before the frames and between them is left out; every frame comes
// whole, in order and at its place in the stream, however the chunks cut
// it, and a frame the stream cuts off does not come. (A first frame counts
// once the next header confirms it, so each run of frames has at least two.)
void RecordingTest::scannerFollowsFrames()
{
    QFETCH(QList<QByteArray>, frameList);
    QFETCH(int, chunkSize);

    const QList<QByteArray> first = frameList.mid(0, 2);
    const QList<QByteArray> second = frameList.mid(2);
    const QByteArray stream = Junk + first.join() + Junk + second.join() + frameList.first().left(frameList.first().size() / 2);
    QList<QByteArray> expected;
    QList<quint64> offsets;
    for (const QByteArray &f : frameList) {
        expected.append(f);
        offsets.append(quint64(stream.indexOf(f)));
    }

    MpegFrameScanner scanner;
    QList<QByteArray> seen;
    QList<quint64> seenOffsets;
    for (qsizetype at = 0; at < stream.size(); at += chunkSize) {
        const QByteArray piece = stream.mid(at, chunkSize);
        for (const MpegFrameScanner::Span &span : scanner.feed(piece.constData(), std::size_t(piece.size()))) {
            seen.append(QByteArray(span.data, qsizetype(span.size)));
            seenOffsets.append(span.offset);
        }
    }
    QCOMPARE(seen, expected);
    QCOMPARE(seenOffsets, offsets);
    QCOMPARE(scanner.fed(), quint64(stream.size()));
}

void RecordingTest::otherKindConfirmsNoFrame_data()
{
    QTest::addColumn<QByteArray>("before");

    // Station frames are MPEG-1 layer III at 44.1 kHz; a false header of
    // another kind whose length ends on one of them, or a false station
    // header whose length ends on another kind.
    const struct { const char *name; const char *header; int length; } others[] = {
        {"other version", "fff38064", 208},
        {"other layer", "fffda064", 626},
        {"other sample rate", "fffb9464", 384},
    };
    for (const auto &other : others) {
        const QByteArray falseFrame = frame(other.header, other.length, 'j');
        QTest::addRow("%s before the frames", other.name) << falseFrame;
        QTest::addRow("%s after a false station header", other.name) << frame("fffb9064", F, 'j') + falseFrame;
    }
}

// Only a header of the same version, layer and sample rate confirms the one
// before it, in whatever chunks the bytes come.
void RecordingTest::otherKindConfirmsNoFrame()
{
    QFETCH(QByteArray, before);
    const QByteArray stream = before + frames(0, 3);
    for (int chunkSize : {5, 100000}) {
        MpegFrameScanner scanner;
        QByteArray seen;
        for (qsizetype at = 0; at < stream.size(); at += chunkSize) {
            const QByteArray piece = stream.mid(at, chunkSize);
            for (const MpegFrameScanner::Span &span : scanner.feed(piece.constData(), std::size_t(piece.size())))
                seen.append(span.data, qsizetype(span.size));
        }
        QCOMPARE(seen, frames(0, 3));
    }
}

void RecordingTest::sequence_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<Files>("expected");

    const QString a = u"A"_s;
    const QString b = u"B"_s;
    const QString c = u"C"_s;

    QTest::newRow("recording off writes nothing")
        << Steps{title(a), chunk(frames(0, 4)), End} << Files{};
    QTest::newRow("no title read yet: nothing written")
        << Steps{On, chunk(frames(0, 4))} << Files{};
    QTest::newRow("empty title is a name of its own")
        << Steps{title({}), On, chunk(frames(0, 4))} << Files{{fileName(0, {}), frames(0, 4)}};
    QTest::newRow("the first file begins at the first frame")
        << Steps{title(a), On, chunk(Junk + frames(0, 3))} << Files{{fileName(0, a), frames(0, 3)}};
    QTest::newRow("frames cut into small chunks come whole")
        << (Steps{title(a), On} + pieces(frames(0, 10), 7)) << Files{{fileName(0, a), frames(0, 10)}};
    QTest::newRow("the frame that straddles the change stays with the old title")
        << Steps{title(a), On, chunk(bytes(0, 3 * F + 100)), title(b, 3), chunk(bytes(3 * F + 100, 6 * F))}
        << Files{{fileName(0, a), frames(0, 4)}, {fileName(3, b), frames(4, 6)}};
    QTest::newRow("a change between two frames")
        << Steps{title(a), On, chunk(frames(0, 3)), title(b, 3), chunk(frames(3, 6))}
        << Files{{fileName(0, a), frames(0, 3)}, {fileName(3, b), frames(3, 6)}};
    QTest::newRow("a change inside a frame header")
        << Steps{title(a), On, chunk(bytes(0, 3 * F + 2)), title(b, 3), chunk(bytes(3 * F + 2, 6 * F))}
        << Files{{fileName(0, a), frames(0, 4)}, {fileName(3, b), frames(4, 6)}};
    QTest::newRow("a change the chunk before a frame begins in a cut header")
        << Steps{title(a), On, chunk(frames(0, 3)), title(b, 3), chunk(bytes(3 * F, 3 * F + 2)),
                 chunk(bytes(3 * F + 2, 6 * F))}
        << Files{{fileName(0, a), frames(0, 3)}, {fileName(3, b), frames(3, 6)}};
    QTest::newRow("a title shorter than a frame gets no file")
        << Steps{title(a), On, chunk(bytes(0, 2 * F + 10)), title(b, 1), chunk(bytes(2 * F + 10, 2 * F + 20)),
                 title(c, 2), chunk(bytes(2 * F + 20, 5 * F))}
        << Files{{fileName(0, a), frames(0, 3)}, {fileName(2, c), frames(3, 5)}};
    QTest::newRow("two titles in the same second")
        << Steps{title(a), On, chunk(frames(0, 2)), title(b), chunk(frames(2, 4))}
        << Files{{fileName(0, a), frames(0, 2)}, {fileName(0, b), frames(2, 4)}};
    QTest::newRow("the same title again keeps the file")
        << Steps{title(a), On, chunk(frames(0, 2)), title(a, 4), chunk(frames(2, 4)), title(a, 9), chunk(frames(4, 5))}
        << Files{{fileName(0, a), frames(0, 5)}};
    QTest::newRow("a title coming back gets a file of its own")
        << Steps{title(a), On, chunk(frames(0, 2)), title(b, 1), chunk(frames(2, 4)), title(a, 2), chunk(frames(4, 6))}
        << Files{{fileName(0, a), frames(0, 2)}, {fileName(1, b), frames(2, 4)}, {fileName(2, a), frames(4, 6)}};
    QTest::newRow("a frame that a small chunk after the change still cuts stays with the old title")
        << Steps{title(a), On, chunk(bytes(0, 3 * F + 100)), title(b, 3), chunk(bytes(3 * F + 100, 3 * F + 110)),
                 chunk(bytes(3 * F + 110, 6 * F))}
        << Files{{fileName(0, a), frames(0, 4)}, {fileName(3, b), frames(4, 6)}};
    // The file ends after its last whole frame, whatever cuts the stream.
    QTest::newRow("switched off inside a frame")
        << Steps{title(a), On, chunk(bytes(0, F + 100)), Off, chunk(bytes(F + 100, 4 * F))}
        << Files{{fileName(0, a), frames(0, 1)}};
    QTest::newRow("switched off after small chunks")
        << (Steps{title(a), On} + pieces(bytes(0, 3 * F + 62), 7) + Steps{Off, chunk(bytes(3 * F + 62, 4 * F))})
        << Files{{fileName(0, a), frames(0, 3)}};
    QTest::newRow("the download ends inside a frame")
        << Steps{title(a), On, chunk(bytes(0, 3 * F + 85)), End} << Files{{fileName(0, a), frames(0, 3)}};
    QTest::newRow("the download ends inside a frame header")
        << Steps{title(a), On, chunk(bytes(0, 3 * F + 2)), End} << Files{{fileName(0, a), frames(0, 3)}};
    QTest::newRow("off and on within one title: the file goes on at the next frame")
        << Steps{title(a), On, chunk(frames(0, 2)), Off, chunk(bytes(2 * F, 3 * F + 200)), On,
                 chunk(bytes(3 * F + 200, 6 * F))}
        << Files{{fileName(0, a), frames(0, 2) + frames(4, 6)}};
    QTest::newRow("off and on after the title was announced again")
        << Steps{title(a), On, chunk(frames(0, 2)), title(a, 30), Off, chunk(frames(2, 3)), On, chunk(frames(3, 4))}
        << Files{{fileName(0, a), frames(0, 2) + frames(3, 4)}};
    QTest::newRow("switched on in the middle of a title: the file begins at the next frame")
        << Steps{title(a), chunk(bytes(0, F + 100)), On, chunk(bytes(F + 100, 4 * F))}
        << Files{{fileName(0, a), frames(2, 4)}};
    QTest::newRow("another station: its frames go on into the open file until its title")
        << Steps{title(a), On, chunk(frames(0, 2)), chunk(otherStation(0, 3)), title(b, 5), chunk(otherStation(3, 5))}
        << Files{{fileName(0, a), frames(0, 2) + otherStation(0, 3)}, {fileName(5, b), otherStation(3, 5)}};
    QTest::newRow("another station with the same title writes nothing until a new title")
        << Steps{title(a), On, chunk(frames(0, 2)), End, title(a, 5), chunk(frames(0, 2)), title(b, 6), chunk(frames(2, 4))}
        << Files{{fileName(0, a), frames(0, 2)}, {fileName(6, b), frames(2, 4)}};
    QTest::newRow("end of the download: nothing more until the next title")
        << Steps{title(a), On, chunk(frames(0, 2)), End, chunk(frames(0, 2)), End, title(b, 7), chunk(frames(2, 4))}
        << Files{{fileName(0, a), frames(0, 2)}, {fileName(7, b), frames(2, 4)}};
    QTest::newRow("file cannot be created: retried at the next chunk")
        << Steps{RemoveFolder, title(a), On, chunk(frames(0, 2)), chunk(frames(2, 3)), MakeFolder, chunk(frames(3, 5))}
        << Files{{fileName(0, a), frames(3, 5)}};
    QTest::newRow("a stream without frames gives no file")
        << Steps{title(a), On, chunk(NoFrames), title(b, 1), chunk(NoFrames), End} << Files{};
    QTest::newRow("a title too long for a file name is still recorded")
        << Steps{title(longTitle(300)), On, chunk(frames(0, 2))}
        << Files{{fileName(0, longTitle(229)), frames(0, 2)}};
    QTest::newRow("forbidden characters are left out of the name")
        << Steps{title(u"AC/DC: <Live> \"Who?\" *|\\"_s), On, chunk(frames(0, 2))}
        << Files{{fileName(0, u"ACDC Live Who "_s), frames(0, 2)}};
}

void RecordingTest::sequence()
{
    QFETCH(Steps, steps);
    QFETCH(Files, expected);

    run(steps);
    QCOMPARE(files(), expected);
    QVERIFY(m_failures.isEmpty());
}

// Ten seconds of stream without a frame: recording switches itself off and
// says so once; a frame in between starts the count anew.
void RecordingTest::streamWithoutFramesSwitchesOff()
{
    using namespace std::chrono_literals;
    std::chrono::steady_clock::time_point now{};
    m_recording->setClock([&] { return now; });
    run(Steps{title(u"A"_s), On, chunk(NoFrames)});
    now += 9s;
    run(Steps{chunk(NoFrames), chunk(frames(0, 2))});
    now += 9s;
    run(Steps{chunk(NoFrames)});
    now += 9900ms;
    run(Steps{chunk(NoFrames)});
    QVERIFY(m_failures.isEmpty());
    QVERIFY(m_recording->recordRequested());

    now += 100ms;
    run(Steps{chunk(NoFrames)});
    QCOMPARE(m_failures.size(), 1);
    QCOMPARE(m_failures.first().failure, Recording::Failure::NoFrames);
    QVERIFY(!m_recording->recordRequested());
    now += 20s;
    run(Steps{chunk(NoFrames), chunk(NoFrames)});
    QCOMPARE(m_failures.size(), 1);
    QCOMPARE(files(), (Files{{fileName(0, u"A"_s), frames(0, 2)}}));
}

void RecordingTest::fileStaysLockedWhileRecording()
{
    run(Steps{title(u"A"_s), On, chunk(frames(0, 2))});
    const QString path = m_folder + fileName(0, u"A"_s);
    clsFileIo other;
    QVERIFY2(!other.OpenFile(path), "a second writer got the file being recorded");

    // Switched off: the next chunk lets the file go.
    run(Steps{Off, chunk(frames(2, 3))});
    QVERIFY(other.OpenFile(path));
    QVERIFY(other.CloseFile());
    QVERIFY2(!other.CloseFile(), "a second close closed something");

    // The end of the download lets it go as well.
    run(Steps{On, chunk(frames(3, 5))});
    QVERIFY(!other.OpenFile(path));
    run(Steps{End});
    QVERIFY(other.OpenFile(path));
}

void RecordingTest::lockedFileIsRetried()
{
    m_recording->titleRead(u"A"_s, T0);
    clsFileIo holder;
    QVERIFY(holder.OpenFile(m_folder + fileName(0, u"A"_s)));

    run(Steps{On, chunk(frames(0, 2)), chunk(frames(2, 3))});
    QVERIFY(!m_recording->recordingFileOpen());

    QVERIFY(holder.CloseFile());
    run(Steps{chunk(frames(3, 5))});
    QVERIFY(m_recording->recordingFileOpen());
    QCOMPARE(files(), (Files{{fileName(0, u"A"_s), frames(3, 5)}}));
}

// A write that fails part-way is taken back: the file ends where the last
// whole write ended.
void RecordingTest::failedWriteIsUndone()
{
    const QString path = m_folder + u"limit.mp3"_s;
    clsFileIo writer;
    QVERIFY(!writer.CloseFile());
    QVERIFY(writer.OpenFile(path));
    QCOMPARE(writer.FileName, path);

    rlimit saved{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
    rlimit limit = saved;
    limit.rlim_cur = 1000;
    QVERIFY(writer.WriteBytes(frames(0, 2).constData(), 2 * F));
    QCOMPARE(writer.BytesWritten, 2 * F);
    QVERIFY(setrlimit(RLIMIT_FSIZE, &limit) == 0);
    // 834 + 417 bytes pass the limit of 1000: 166 bytes go out, then EFBIG.
    const bool written = writer.WriteBytes(frames(2, 3).constData(), F);
    QVERIFY(setrlimit(RLIMIT_FSIZE, &saved) == 0);
    QVERIFY(!written);
    QCOMPARE(writer.LastResult, EFBIG);
    QVERIFY(writer.WriteBytes(frames(3, 4).constData(), F));
    QVERIFY(writer.CloseFile());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), frames(0, 2) + frames(3, 4));

    // Creation fails: no file, the old name stays, nothing is written.
    QVERIFY(!writer.OpenFile(m_folder + u"missing/x.mp3"_s));
    QCOMPARE(writer.FileName, path);
    QCOMPARE(writer.FileHandle, clsFileIo::InvalidHandle);
    QVERIFY(!writer.WriteBytes(frames(0, 1).constData(), F));
    QVERIFY(!writer.CloseFile());

    // A zero byte in the name would create a file of another name.
    QVERIFY(!writer.OpenFile(m_folder + u"cut"_s + QChar(0) + u".mp3"_s));
    QVERIFY(!QFile::exists(m_folder + u"cut"_s));
}

// The disk fills up while recording: the file keeps what was written before
// the failed chunk, recording switches itself off and tells the user once.
void RecordingTest::writeErrorSwitchesOff()
{
    rlimit saved{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
    rlimit limit = saved;
    limit.rlim_cur = 3 * F + 100;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &limit) == 0);
    run(Steps{title(u"A"_s), On, chunk(frames(0, 3)), chunk(frames(3, 5)), chunk(frames(5, 6))});
    QVERIFY(setrlimit(RLIMIT_FSIZE, &saved) == 0);

    QCOMPARE(files(), (Files{{fileName(0, u"A"_s), frames(0, 3)}}));
    QCOMPARE(m_failures.size(), 1);
    QCOMPARE(m_failures.first().failure, Recording::Failure::WriteFailed);
    QCOMPARE(m_failures.first().error, EFBIG);
    QCOMPARE(m_failures.first().folder, m_folder);
    QVERIFY(!m_recording->recordRequested());
    // The file is closed: another writer gets it.
    clsFileIo other;
    QVERIFY(other.OpenFile(m_folder + fileName(0, u"A"_s)));
}

void RecordingTest::failureText_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("no MPEG audio") << int(Recording::Failure::NoFrames) << 0
        << u"Dieser Sender kann nicht aufgenommen werden: Er sendet kein MP3-Format.\r\n\r\n"
           u"Die Aufnahme wurde beendet."_s;
    QTest::newRow("disk full") << int(Recording::Failure::WriteFailed) << int(ENOSPC)
        << u"Die Aufnahme wurde beendet: Der Datenträger ist voll.\r\n\r\nAufnahme-Ordner: /home/anna/Dokumente/Tonvista/Aufnahmen/"_s;
    QTest::newRow("quota") << int(Recording::Failure::WriteFailed) << int(EDQUOT)
        << u"Die Aufnahme wurde beendet: Der Datenträger ist voll.\r\n\r\nAufnahme-Ordner: /home/anna/Dokumente/Tonvista/Aufnahmen/"_s;
    QTest::newRow("device error") << int(Recording::Failure::WriteFailed) << int(EIO)
        << u"Die Aufnahme wurde beendet: Die Datei konnte nicht geschrieben werden.\r\n\r\nAufnahme-Ordner: /home/anna/Dokumente/Tonvista/Aufnahmen/"_s;
}

void RecordingTest::failureText()
{
    QFETCH(int, failure);
    QFETCH(int, error);
    const Recording::FailureReport report{Recording::Failure(failure), error,
                                          u"/home/anna/Dokumente/Tonvista/Aufnahmen/"_s};
    QTEST(tonvista::recordingFailureText(report), "text");
}

void RecordingTest::removeInvalidChars_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");

    QTest::newRow("plain") << u"Artist - Song (Remix) [2026]"_s << u"Artist - Song (Remix) [2026]"_s;
    QTest::newRow("every forbidden one") << u":/\\?*|<>\""_s << QString();
    QTest::newRow("mixed, order kept") << u"a:b/c\\d?e*f|g<h>i\"j"_s << u"abcdefghij"_s;
    QTest::newRow("control characters and umlauts stay") << u"\tÄö\u00df\u0001."_s << u"\tÄö\u00df\u0001."_s;
    QString longText;
    QString longKept;
    for (int i = 0; i < 300; ++i) {
        longText.append(i % 10 == 9 ? u'?' : QChar(u'a' + i % 10));
        if (i % 10 != 9)
            longKept.append(QChar(u'a' + i % 10));
    }
    QTest::newRow("300 characters, filtered in full") << longText << longKept;
    QTest::newRow("empty") << QString() << QString();
}

void RecordingTest::removeInvalidChars()
{
    QFETCH(QString, text);
    QFETCH(QString, kept);
    QCOMPARE(tonvista::RemoveInvalidFileNameChars(text), kept);
}

void RecordingTest::fileNameRule_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");

    QTest::newRow("example") << T0 << u"Artist - Song"_s << u"Tonvista#141226160509#Artist - Song.mp3"_s;
    QTest::newRow("midnight, two-digit year")
        << QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0)) << u"x"_s << u"Tonvista#010127000000#x.mp3"_s;
    QTest::newRow("23 hours") << QDateTime(QDate(2030, 7, 9), QTime(23, 59, 58)) << u"x"_s
                              << u"Tonvista#090730235958#x.mp3"_s;
    QTest::newRow("path characters cannot leave the folder")
        << T0 << u"../../etc/passwd"_s << u"Tonvista#141226160509#....etcpasswd.mp3"_s;
}

void RecordingTest::fileNameRule()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, title);
    QFETCH(QString, name);
    QCOMPARE(tonvista::RecordingFileNameFor(u"/rec/"_s, title, now), u"/rec/"_s + name);
}

void RecordingTest::longTitleFitsAFileName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("kept");

    // 255 bytes less "Tonvista#141226160509#" and ".mp3" leave 229 for the title.
    QTest::newRow("ASCII") << longTitle(300) << longTitle(229);
    QTest::newRow("just fits") << longTitle(229) << longTitle(229);
    QTest::newRow("two-byte characters") << QString(300, u'ä') << QString(114, u'ä');
    QString emoji;
    for (int i = 0; i < 100; ++i)
        emoji.append(u"\U0001F3B5"_s);
    QTest::newRow("four-byte characters: no half pair") << emoji << emoji.left(57 * 2);
    QString accents;
    for (int i = 0; i < 100; ++i)
        accents.append(u"e\u0301"_s);
    // Each "e" with its accent is 3 bytes; 76 pairs = 228 bytes, not one "e" more.
    QTest::newRow("accent kept with its letter") << accents << accents.left(76 * 2);
    QTest::newRow("forbidden characters do not count")
        << QString(100, u'?') + longTitle(229) << longTitle(229);
}

void RecordingTest::longTitleFitsAFileName()
{
    QFETCH(QString, title);
    QFETCH(QString, kept);
    const QString path = tonvista::RecordingFileNameFor(m_folder, title, T0);
    const QString name = QFileInfo(path).fileName();
    QCOMPARE(name, u"Tonvista#141226160509#"_s + kept + u".mp3"_s);
    QVERIFY(QFile::encodeName(name).size() <= 255);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
}

void RecordingTest::toggleRecording()
{
    tonvista::MyButton btnRecord;
    btnRecord.setToggleMode(true);
    btnRecord.setToolTip(u"Aufnahme starten"_s);
    btnRecord.resize(40, 40);
    QLabel label4(u"Aufnahme"_s);
    QPalette palette = label4.palette();
    palette.setColor(QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
    label4.setPalette(palette);
    QTimer tmrRecord;
    tmrRecord.setInterval(300);
    Recording &recording = Recording::instance();
    tonvista::RecordingSwitch recordingSwitch(recording);
    connect(&btnRecord, &QAbstractButton::clicked, this,
            [&] { tonvista::ToggleRecording(&btnRecord, &label4, &tmrRecord, recordingSwitch); });

    QTest::mouseClick(&btnRecord, Qt::LeftButton);
    QVERIFY(recording.recordRequested());
    QCOMPARE(btnRecord.toolTip(), u"Aufnahme beenden"_s);
    QVERIFY(tmrRecord.isActive());
    QCOMPARE(tmrRecord.interval(), 300);
    QCOMPARE(label4.font().pointSize(), 12);
    QCOMPARE(label4.palette().color(QPalette::WindowText), QColor(0xE0, 0xE0, 0xE0));

    // Mid-blink: red and large, then released.
    tonvista::BlinkRecordCaption(&label4);
    QCOMPARE(label4.palette().color(QPalette::WindowText), QColor(Qt::red));
    QTest::mouseClick(&btnRecord, Qt::LeftButton);
    QVERIFY(!recording.recordRequested());
    QCOMPARE(btnRecord.toolTip(), u"Aufnahme starten"_s);
    QVERIFY(!tmrRecord.isActive());
    QCOMPARE(label4.font().pointSize(), 8);
    QCOMPARE(label4.palette().color(QPalette::WindowText), QColor(0xE0, 0xE0, 0xE0));
}

void RecordingTest::blinkRecordCaption_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QColor>("nextColour");
    QTest::addColumn<int>("nextSize");

    QTest::newRow("grey turns red") << QColor(0xE0, 0xE0, 0xE0) << QColor(Qt::red) << 12;
    QTest::newRow("red turns grey") << QColor(Qt::red) << QColor(0xE0, 0xE0, 0xE0) << 8;
    QTest::newRow("any other colour turns grey") << QColor(Qt::black) << QColor(0xE0, 0xE0, 0xE0) << 8;
}

void RecordingTest::blinkRecordCaption()
{
    QFETCH(QColor, colour);
    QFETCH(QColor, nextColour);
    QFETCH(int, nextSize);

    QLabel label(u"Aufnahme"_s);
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
    tonvista::BlinkRecordCaption(&label);
    QCOMPARE(label.palette().color(QPalette::WindowText), nextColour);
    QCOMPARE(label.font().pointSize(), nextSize);
}

void RecordingTest::openRecordingsFolder()
{
    QDesktopServices::setUrlHandler(u"file"_s, this, "openedByShell");
    Recording::instance().setRecordingsFolder(m_folder);
    tonvista::OpenRecordingsFolder(tonvista::RecordingSwitch(Recording::instance()));
    QDesktopServices::unsetUrlHandler(u"file"_s);
    QCOMPARE(m_opened, QList{QUrl::fromLocalFile(m_folder)});
}

QTEST_MAIN(RecordingTest)
#include "tst_recording.moc"
