// The recording writer and state, driven through a fake download procedure:
// the test hands chunks, title changes and switch clicks to the recording in
// the order a stream would and checks the files on disk.

#include "platform/controls/mybutton.h"
#include "player/clsfileio.h"
#include "player/recording.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <thread>

using namespace Qt::StringLiterals;
using tonvista::clsFileIo;
using tonvista::Recording;

namespace {

const QDateTime T0(QDate(2026, 12, 14), QTime(16, 5, 9));

// Chunks as a stream delivers them.
const QByteArray SyncAtStart = QByteArray::fromHex("fffb9064") + QByteArray(60, 'a');
const QByteArray SyncInMiddle = "ab" + QByteArray::fromHex("fffb92") + "xyz";
const QByteArray SyncAtEnd = "abc" + QByteArray::fromHex("fffb");
const QByteArray NoSync = "abc" + QByteArray::fromHex("fffa") + "def" + QByteArray::fromHex("fbff");
const QByteArray Plain = QByteArray(100, 'p');

QByteArray headerOf(const QByteArray &chunk)
{
    const qsizetype p = chunk.indexOf(QByteArray::fromHex("fffb"));
    Q_ASSERT(p >= 0);
    return QByteArray::fromHex("fffb") + (p + 2 < chunk.size() ? chunk.mid(p + 2, 1) : QByteArray(1, '\0'));
}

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

    void frameSync_data();
    void frameSync();
    void sequence_data();
    void sequence();
    void fileStaysLockedWhileRecording();
    void lockedFileIsRetried();
    void failingWrites();
    void titleChangeNeverSplitsAChunk();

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

void RecordingTest::frameSync_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("chunk begins with FF FB")
        << QList{SyncAtStart, Plain} << headerOf(SyncAtStart) + SyncAtStart + Plain;
    QTest::newRow("pair in the middle: bytes before it written too")
        << QList{SyncInMiddle} << QByteArray::fromHex("fffb92") + SyncInMiddle;
    QTest::newRow("pair ends the chunk: header FF FB 00")
        << QList{SyncAtEnd} << QByteArray::fromHex("fffb00") + SyncAtEnd;
    QTest::newRow("chunks before the first pair are left out")
        << QList{NoSync, Plain, SyncAtStart, NoSync} << headerOf(SyncAtStart) + SyncAtStart + NoSync;
    QTest::newRow("first pair of several counts")
        << QList{QByteArray::fromHex("00fffb01fffb02")} << QByteArray::fromHex("fffb01") + QByteArray::fromHex("00fffb01fffb02");
    QTest::newRow("FF FF FB")
        << QList{QByteArray::fromHex("fffffb07")} << QByteArray::fromHex("fffb07fffffb07");
    QTest::newRow("no pair at all: empty file") << QList{NoSync, Plain} << QByteArray();
    QTest::newRow("pair split across two chunks is none")
        << QList{QByteArray::fromHex("4142ff"), QByteArray::fromHex("fb4344")} << QByteArray();
    QTest::newRow("single FF") << QList{QByteArray::fromHex("ff")} << QByteArray();
}

void RecordingTest::frameSync()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QByteArray, content);

    Steps steps{title(u"Artist - Song"_s), On};
    for (const QByteArray &c : chunks)
        steps.append(chunk(c));
    run(steps);
    QCOMPARE(files(), (Files{{fileName(0, u"Artist - Song"_s), content}}));
}

void RecordingTest::sequence_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<Files>("expected");

    const QByteArray h = headerOf(SyncAtStart);
    const QString a = u"A"_s;
    const QString b = u"B"_s;

    QTest::newRow("recording off writes nothing")
        << Steps{title(a), chunk(SyncAtStart), End} << Files{};
    QTest::newRow("no title read yet: nothing written")
        << Steps{On, chunk(SyncAtStart), chunk(Plain)} << Files{};
    QTest::newRow("empty title is a name of its own")
        << Steps{title({}), On, chunk(SyncAtStart)} << Files{{fileName(0, {}), h + SyncAtStart}};
    QTest::newRow("new title, new file at its next chunk")
        << Steps{title(a), On, chunk(SyncAtStart), chunk(Plain), title(b, 3), chunk(Plain), chunk(SyncAtStart), chunk(Plain)}
        << Files{{fileName(0, a), h + SyncAtStart + Plain},
                 {fileName(3, b), h + SyncAtStart + Plain}};
    QTest::newRow("two titles in the same second")
        << Steps{title(a), On, chunk(SyncAtStart), title(b), chunk(SyncAtStart)}
        << Files{{fileName(0, a), h + SyncAtStart}, {fileName(0, b), h + SyncAtStart}};
    QTest::newRow("the same title again keeps the file")
        << Steps{title(a), On, chunk(SyncAtStart), title(a, 4), chunk(Plain), title(a, 9), chunk(NoSync)}
        << Files{{fileName(0, a), h + SyncAtStart + Plain + NoSync}};
    QTest::newRow("a title coming back gets a file of its own")
        << Steps{title(a), On, chunk(SyncAtStart), title(b, 1), chunk(SyncAtStart), title(a, 2), chunk(SyncAtStart)}
        << Files{{fileName(0, a), h + SyncAtStart}, {fileName(1, b), h + SyncAtStart},
                 {fileName(2, a), h + SyncAtStart}};
    QTest::newRow("off and on within one title appends whole chunks")
        << Steps{title(a), On, chunk(SyncAtStart), Off, chunk(Plain), On, chunk(NoSync), chunk(Plain)}
        << Files{{fileName(0, a), h + SyncAtStart + NoSync + Plain}};
    QTest::newRow("off and on after the title was announced again")
        << Steps{title(a), On, chunk(SyncAtStart), title(a, 30), Off, chunk(Plain), On, chunk(NoSync)}
        << Files{{fileName(0, a), h + SyncAtStart + NoSync}};
    QTest::newRow("off and on before the first frame sync")
        << Steps{title(a), On, chunk(NoSync), Off, chunk(Plain), On, chunk(Plain), chunk(SyncInMiddle)}
        << Files{{fileName(0, a), QByteArray::fromHex("fffb92") + SyncInMiddle}};
    QTest::newRow("switched on in the middle of a title")
        << Steps{title(a), chunk(SyncAtStart), On, chunk(Plain), chunk(SyncInMiddle)}
        << Files{{fileName(0, a), QByteArray::fromHex("fffb92") + SyncInMiddle}};
    QTest::newRow("another station: its chunks go on into the open file until its title")
        << Steps{title(a), On, chunk(SyncAtStart), chunk(Plain), chunk(NoSync), title(b, 5), chunk(SyncAtStart)}
        << Files{{fileName(0, a), h + SyncAtStart + Plain + NoSync}, {fileName(5, b), h + SyncAtStart}};
    QTest::newRow("another station with the same title goes on in the file")
        << Steps{title(a), On, chunk(SyncAtStart), End, title(a, 5), chunk(Plain), title(b, 6), chunk(SyncAtStart)}
        << Files{{fileName(0, a), h + SyncAtStart}, {fileName(6, b), h + SyncAtStart}};
    QTest::newRow("end of the download: nothing more until the next title")
        << Steps{title(a), On, chunk(SyncAtStart), End, chunk(SyncAtStart), End, title(b, 7), chunk(SyncAtStart)}
        << Files{{fileName(0, a), h + SyncAtStart}, {fileName(7, b), h + SyncAtStart}};
    QTest::newRow("file cannot be created: retried per chunk")
        << Steps{RemoveFolder, title(a), On, chunk(SyncAtStart), chunk(Plain), MakeFolder, chunk(Plain), chunk(SyncInMiddle)}
        << Files{{fileName(0, a), QByteArray::fromHex("fffb92") + SyncInMiddle}};
    QTest::newRow("a title too long for a file name is still recorded")
        << Steps{title(longTitle(300)), On, chunk(SyncAtStart)}
        << Files{{fileName(0, longTitle(229)), h + SyncAtStart}};
    QTest::newRow("forbidden characters are left out of the name")
        << Steps{title(u"AC/DC: <Live> \"Who?\" *|\\"_s), On, chunk(SyncAtStart)}
        << Files{{fileName(0, u"ACDC Live Who "_s), h + SyncAtStart}};
}

void RecordingTest::sequence()
{
    QFETCH(Steps, steps);
    QFETCH(Files, expected);

    run(steps);
    QCOMPARE(files(), expected);
}

void RecordingTest::fileStaysLockedWhileRecording()
{
    run(Steps{title(u"A"_s), On, chunk(SyncAtStart)});
    const QString path = m_folder + fileName(0, u"A"_s);
    clsFileIo other;
    QVERIFY2(!other.OpenFile(path), "a second writer got the file being recorded");

    // Switched off: the next chunk lets the file go.
    run(Steps{Off, chunk(Plain)});
    QVERIFY(other.OpenFile(path));
    QVERIFY(other.CloseFile());
    QVERIFY2(!other.CloseFile(), "a second close closed something");

    // The end of the download lets it go as well.
    run(Steps{On, chunk(Plain)});
    QVERIFY(!other.OpenFile(path));
    run(Steps{End});
    QVERIFY(other.OpenFile(path));
}

void RecordingTest::lockedFileIsRetried()
{
    m_recording->titleRead(u"A"_s, T0);
    clsFileIo holder;
    QVERIFY(holder.OpenFile(m_folder + fileName(0, u"A"_s)));

    run(Steps{On, chunk(SyncAtStart), chunk(Plain)});
    QVERIFY(!m_recording->recordingFileOpen());
    QVERIFY(!m_recording->frameSyncFound());

    QVERIFY(holder.CloseFile());
    run(Steps{chunk(SyncInMiddle)});
    QVERIFY(m_recording->recordingFileOpen());
    QCOMPARE(files(), (Files{{fileName(0, u"A"_s), QByteArray::fromHex("fffb92") + SyncInMiddle}}));
}

void RecordingTest::failingWrites()
{
    const QString path = m_folder + u"limit.mp3"_s;
    clsFileIo writer;
    QVERIFY(!writer.CloseFile());
    QVERIFY(writer.OpenFile(path));
    QCOMPARE(writer.FileName, path);

    rlimit saved{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
    const auto limitTo = [&](rlim_t bytes) {
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &limit) == 0);
    };

    // The header cannot be written: no frame sync, nothing in the file.
    bool frameSync = false;
    limitTo(0);
    QVERIFY(!writer.WriteBytes(SyncAtStart.constData(), quint32(SyncAtStart.size()), frameSync));
    QVERIFY(!frameSync);
    QCOMPARE(writer.LastResult, EFBIG);

    // The next chunk is written normally.
    QVERIFY(setrlimit(RLIMIT_FSIZE, &saved) == 0);
    QVERIFY(writer.WriteBytes(SyncInMiddle.constData(), quint32(SyncInMiddle.size()), frameSync));
    QVERIFY(frameSync);
    QCOMPARE(writer.LastResult, 0);
    QCOMPARE(writer.BytesWritten, qint32(SyncInMiddle.size()));

    // A chunk that cannot be written is reported; the one after is written.
    const QByteArray before = QByteArray::fromHex("fffb92") + SyncInMiddle;
    limitTo(rlim_t(before.size()));
    QVERIFY(!writer.WriteBytes(Plain.constData(), quint32(Plain.size()), frameSync));
    QCOMPARE(writer.LastResult, EFBIG);
    QVERIFY(setrlimit(RLIMIT_FSIZE, &saved) == 0);
    QVERIFY(writer.WriteBytes(NoSync.constData(), quint32(NoSync.size()), frameSync));
    QVERIFY(writer.CloseFile());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before + NoSync);

    // Creation fails: no file, the old name stays, nothing is written.
    QVERIFY(!writer.OpenFile(m_folder + u"missing/x.mp3"_s));
    QCOMPARE(writer.FileName, path);
    QCOMPARE(writer.FileHandle, clsFileIo::InvalidHandle);
    QVERIFY(!writer.WriteBytes(Plain.constData(), quint32(Plain.size()), frameSync));
    QVERIFY(!writer.CloseFile());

    // A zero byte in the name would create a file of another name.
    QVERIFY(!writer.OpenFile(m_folder + u"cut"_s + QChar(0) + u".mp3"_s));
    QVERIFY(!QFile::exists(m_folder + u"cut"_s));
}

// A title change on another thread while chunks are written: every chunk
// lands whole in exactly one file, in order, and no chunk that began after
// a change goes into a file of an earlier title.
void RecordingTest::titleChangeNeverSplitsAChunk()
{
    constexpr int Chunks = 400;
    constexpr int Titles = 40;
    const auto chunkOf = [](int id) {
        QByteArray c = QByteArray::fromHex("fffb") + QByteArray::number(id).rightJustified(5, '0');
        c.append(QByteArray(32, char('a' + id % 26)));
        return c;
    };

    m_recording->titleRead(u"T0"_s, T0);
    m_recording->setRecordRequested(true);
    std::atomic<int> started{0};
    QList<int> startedAfterTitle(Titles, 0);

    std::thread feeder([&] {
        for (int id = 0; id < Chunks; ++id) {
            const QByteArray c = chunkOf(id);
            started.store(id + 1);
            m_recording->onStreamDownload(c.constData(), quint32(c.size()));
        }
    });
    for (int k = 1; k < Titles; ++k) {
        while (started.load() < k * Chunks / Titles)
            std::this_thread::yield();
        m_recording->titleRead(u"T"_s + QString::number(k), T0);
        startedAfterTitle[k] = started.load();
    }
    feeder.join();
    m_recording->onStreamDownload(nullptr, 0);

    QList<int> titleOfChunk(Chunks, -1);
    const Files found = files();
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        const int k = it.key().section(u'#', 2).chopped(4).mid(1).toInt();
        QByteArray rest = it.value();
        // The end of the download opens the file of a title that got no chunk.
        if (rest.isEmpty())
            continue;
        QVERIFY2(rest.startsWith(QByteArray::fromHex("fffb30")), qPrintable(it.key()));
        rest.remove(0, 3);
        int id = rest.mid(2, 5).toInt();
        while (!rest.isEmpty()) {
            const QByteArray c = chunkOf(id);
            QVERIFY2(rest.startsWith(c), qPrintable(it.key() + u" at chunk "_s + QString::number(id)));
            QCOMPARE(titleOfChunk[id], -1);
            titleOfChunk[id] = k;
            rest.remove(0, c.size());
            ++id;
        }
    }
    for (int id = 0; id < Chunks; ++id) {
        QVERIFY2(titleOfChunk[id] >= 0, qPrintable(u"chunk lost: "_s + QString::number(id)));
        for (int k = 1; k < Titles; ++k) {
            if (id >= startedAfterTitle[k])
                QVERIFY2(titleOfChunk[id] >= k, qPrintable(u"chunk %1 went to title %2 after title %3"_s
                                                               .arg(id).arg(titleOfChunk[id]).arg(k)));
        }
    }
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
    connect(&btnRecord, &QAbstractButton::clicked, this,
            [&] { tonvista::ToggleRecording(&btnRecord, &label4, &tmrRecord); });
    Recording &recording = Recording::instance();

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
    tonvista::OpenRecordingsFolder();
    QDesktopServices::unsetUrlHandler(u"file"_s);
    QCOMPARE(m_opened, QList{QUrl::fromLocalFile(m_folder)});
}

QTEST_MAIN(RecordingTest)
#include "tst_recording.moc"
