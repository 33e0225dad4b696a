#include "platform/audio/icydemuxer.h"

#include <QTest>

using tonvista::audio::IcyDemuxer;

// Builds an interleaved stream: audio runs of `interval` bytes, each followed
// by the given block (a null entry = zero-length block).
static QByteArray interleave(const QByteArray &audio, int interval, const QList<QByteArray> &metas)
{
    QByteArray out;
    qsizetype offset = 0;
    int block = 0;
    while (offset < audio.size()) {
        out += audio.mid(offset, interval);
        offset += interval;
        if (offset > audio.size())
            break;
        const QByteArray text = metas.value(block++);
        const qsizetype units = (text.size() + 15) / 16;
        out += char(units);
        out += text;
        out += QByteArray(units * 16 - text.size(), '\0');
    }
    return out;
}

class TestIcyDemuxer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void demux_data();
    void demux();
};

void TestIcyDemuxer::demux_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<QList<QByteArray>>("metas");
    QTest::addColumn<int>("feedSize");
    QTest::addColumn<QList<QByteArray>>("expectedMetas");

    const QByteArray title = "StreamTitle='Artist - Song';StreamUrl='';";
    const QByteArray exact16 = "StreamTitle='x';"; // exactly one 16-byte unit
    QTest::newRow("one title, whole feed") << 100 << QList<QByteArray>{title} << 100000
                                           << QList<QByteArray>{title};
    QTest::newRow("block split across every byte") << 100 << QList<QByteArray>{title, {}, title} << 1
                                                   << QList<QByteArray>{title, title};
    QTest::newRow("split at odd sizes") << 64 << QList<QByteArray>{{}, title, {}, exact16} << 7
                                        << QList<QByteArray>{title, exact16};
    QTest::newRow("zero-length blocks only") << 50 << QList<QByteArray>{{}, {}, {}} << 13
                                             << QList<QByteArray>{};
    QTest::newRow("interval of one byte") << 1 << QList<QByteArray>{title, {}, {}, exact16} << 3
                                          << QList<QByteArray>{title, exact16};
}

void TestIcyDemuxer::demux()
{
    QFETCH(int, interval);
    QFETCH(QList<QByteArray>, metas);
    QFETCH(int, feedSize);
    QFETCH(QList<QByteArray>, expectedMetas);

    QByteArray audio;
    for (int i = 0; i < interval * 5 + interval / 2; ++i)
        audio += char('a' + i % 26);
    const QByteArray wire = interleave(audio, interval, metas);

    IcyDemuxer demuxer(interval);
    QByteArray gotAudio;
    QList<QByteArray> gotMetas;
    for (qsizetype i = 0; i < wire.size(); i += feedSize) {
        const QByteArray piece = wire.mid(i, feedSize);
        demuxer.feed(
            piece.constData(), std::size_t(piece.size()),
            [&](const char *p, std::size_t n) { gotAudio.append(p, qsizetype(n)); },
            [&](const QByteArray &text) { gotMetas.append(text); });
    }
    QCOMPARE(gotAudio, audio);
    QCOMPARE(gotMetas, expectedMetas);
}

QTEST_GUILESS_MAIN(TestIcyDemuxer)
#include "tst_icydemuxer.moc"
