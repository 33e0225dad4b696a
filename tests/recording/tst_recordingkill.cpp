// A recorder killed in the middle of a title leaves files that hold every
// frame it had written, in order, split between two frames.

#include "killchunks.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class RecordingKillTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedRecorderLeavesWrittenFrames();
};

namespace {
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

void RecordingKillTest::killedRecorderLeavesWrittenFrames()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString folder = tmp.path() + u'/';

    QProcess recorder;
    recorder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    recorder.start(QCoreApplication::applicationDirPath() + u"/recording_kill_helper"_s, {folder});
    QVERIFY2(recorder.waitForStarted(), qPrintable(recorder.errorString()));

    // Kill it some chunks into the second title, while it writes.
    const int killAfter = killtest::FirstChunkOfSecondTitle + 24;
    int handedOver = -1;
    while (handedOver < killAfter) {
        if (!recorder.canReadLine())
            QVERIFY2(recorder.waitForReadyRead(10000), "the recorder stopped reporting");
        while (recorder.canReadLine())
            handedOver = recorder.readLine().trimmed().toInt();
    }
    recorder.kill();
    QVERIFY(recorder.waitForFinished(10000));
    QCOMPARE(recorder.exitStatus(), QProcess::CrashExit);

    const QByteArray first = readFile(folder + u"Tonvista#141226160509#First.mp3"_s);
    const QByteArray second = readFile(folder + u"Tonvista#141226160510#Second.mp3"_s);
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);

    // The title changes at byte 131072, inside frame 314 (130938..131355):
    // that frame ends the first file, the next one begins the second.
    constexpr qint64 Split = 315 * killtest::FrameSize;
    QCOMPARE(first, killtest::bytes(0, Split));

    // Every whole frame of the chunks reported handed over is there, in
    // order; after them at most the start of the chunk in flight, and
    // nothing else.
    const qint64 handedOverEnd = qint64(handedOver + 1) * killtest::ChunkSize / killtest::FrameSize * killtest::FrameSize;
    QVERIFY2(Split + second.size() >= handedOverEnd,
             qPrintable(u"%1 bytes of the second title, %2 were handed over whole"_s.arg(second.size()).arg(handedOverEnd - Split)));
    QVERIFY2(second == killtest::bytes(Split, Split + second.size()), "the file holds bytes the stream did not have");
}

QTEST_MAIN(RecordingKillTest)
#include "tst_recordingkill.moc"
