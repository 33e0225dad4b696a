// Where a stream's MPEG audio frames begin: what lets the engine hand a
// station's bytes to the MP3 decoder without type finding.

#include "platform/audio/mpegheader.h"

#include <QTest>

using tonvista::audio::firstMpegFrame;

namespace {

// A frame of MPEG-1 layer III at 128 kbps and 44.1 kHz: 417 bytes.
QByteArray frame(const char *header = "fffb9064")
{
    QByteArray bytes = QByteArray::fromHex(header);
    return bytes + QByteArray(417 - bytes.size(), '\x11');
}

} // namespace

class TestMpegHeader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstFrame_data();
    void firstFrame();
};

void TestMpegHeader::firstFrame_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("first"); // -1: none

    QTest::newRow("at the start") << frame() + frame() << 0;
    QTest::newRow("inside a frame, as a listener joins") << QByteArray(10, '\x22') + frame() + frame() << 10;
    QTest::newRow("a sync the next header does not confirm")
        << frame() + QByteArray(83, '\x33') + frame() + frame() << 500;
    QTest::newRow("the next header of another sample rate")
        << frame() + frame("fffb9464") << -1;
    QTest::newRow("one header, its frame cut") << frame().left(300) << -1;
    QTest::newRow("one whole frame and no more") << frame() << -1;
    QTest::newRow("AAC (ADTS) headers") << QByteArray::fromHex("fff15080") + QByteArray(200, '\0')
                                                  + QByteArray::fromHex("fff15080") + QByteArray(200, '\0')
                                           << -1;
    QTest::newRow("nothing") << QByteArray() << -1;
}

void TestMpegHeader::firstFrame()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, first);
    const auto found = firstMpegFrame(reinterpret_cast<const unsigned char *>(bytes.constData()),
                                      std::size_t(bytes.size()));
    QCOMPARE(found.has_value() ? int(*found) : -1, first);
}

QTEST_APPLESS_MAIN(TestMpegHeader)
#include "tst_mpegheader.moc"
