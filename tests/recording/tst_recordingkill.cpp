// A recorder killed in the middle of a title leaves files that hold every
// chunk it had written, whole and in order.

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
    void killedRecorderLeavesWholeChunks();
};

namespace {
QByteArray stream(int from, int to)
{
    QByteArray bytes;
    for (int id = from; id < to; ++id)
        bytes += killtest::chunk(id);
    return bytes;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

void RecordingKillTest::killedRecorderLeavesWholeChunks()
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

    QCOMPARE(first, killtest::chunk(0).left(3) + stream(0, killtest::FirstChunkOfSecondTitle));

    // Every chunk reported handed over is there, whole and in order; after
    // them at most the start of the one in flight, and nothing else.
    const int from = killtest::FirstChunkOfSecondTitle;
    const QByteArray header = killtest::chunk(from).left(3);
    QVERIFY(second.startsWith(header));
    const int whole = int((second.size() - header.size()) / killtest::ChunkSize);
    QVERIFY2(from + whole > handedOver,
             qPrintable(u"%1 whole chunks, %2 were handed over"_s.arg(whole).arg(handedOver + 1 - from)));
    const QByteArray expected = header + stream(from, from + whole + 1);
    QVERIFY2(second == expected.left(second.size()), "the file holds bytes the stream did not have");
}

QTEST_MAIN(RecordingKillTest)
#include "tst_recordingkill.moc"
