/*
 * Checks the text helpers the stream side uses, each as a data-driven test with no application
 * object. LowWord and HighWord split a 32-bit value into its 16-bit halves. AnsiPtrToString reads
 * bytes as UTF-8 when the whole text is valid UTF-8, and as Windows-1252 otherwise.
 * StreamHeaders::fromBlock reads a block of NUL-ended header lines into a name, bit rate, genre
 * and kbps. parseStreamTitle takes the StreamTitle value out of a metadata string.
 */
#include "engine/ansitext.h"
#include "engine/streamheaders.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace tonvista;

// The text side of the stream: bytes to text, header lines and titles.
class tst_StreamText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void words_data();
    void words();
    void ansiText_data();
    void ansiText();
    void headers_data();
    void headers();
    void title_data();
    void title();
};

// Each row gives the expected halves: 0x02040000 has 0x0204 in its upper 16 bits and 0 in the
// lower ones.
void tst_StreamText::words_data()
{
    QTest::addColumn<quint32>("value");
    QTest::addColumn<quint32>("low");
    QTest::addColumn<quint32>("high");
    QTest::newRow("sign bit") << 0x80000000u << 0x0u << 0x8000u;
    QTest::newRow("all high") << 0xFFFF0000u << 0x0u << 0xFFFFu;
    QTest::newRow("version 2.4") << 0x02040000u << 0x0u << 0x0204u;
    QTest::newRow("all ones") << 0xFFFFFFFFu << 0xFFFFu << 0xFFFFu;
    QTest::newRow("left half, right silent") << 0x00004000u << 0x4000u << 0x0u;
    QTest::newRow("full scale both") << 0x80008000u << 0x8000u << 0x8000u;
}

void tst_StreamText::words()
{
    QFETCH(quint32, value);
    // QTEST compares each result with the named column of the current row.
    QTEST(LowWord(value), "low");
    QTEST(HighWord(value), "high");
}

void tst_StreamText::ansiText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QByteArray("Artist - Song") << u"Artist - Song"_s;
    // Valid UTF-8 is read as UTF-8; the text must keep its umlaut and the euro sign.
    QTest::newRow("utf-8 umlauts") << QByteArray("H\xc3\xb6rspiel \xe2\x82\xac") << u"Hörspiel €"_s;
    QTest::newRow("latin-1 umlauts") << QByteArray("H\xf6rspiel f\xfcr Dich") << u"Hörspiel für Dich"_s;
    QTest::newRow("windows-1252 quotes and euro")
        << QByteArray("\x93Hi\x94 \x80 5") << u"\u201cHi\u201d \u20ac 5"_s;
    // The length of 7 keeps the zero byte in the array; conversion stops there and gives "abc".
    QTest::newRow("stops at the zero byte") << QByteArray("abc\0def", 7) << u"abc"_s;
    QTest::newRow("empty") << QByteArray("") << QString();
    // A lone continuation byte is no UTF-8: the whole text is read as 1252.
    QTest::newRow("broken utf-8 falls back whole")
        << QByteArray("\xc3\xa4 \xa4") << u"Ã¤ ¤"_s;
}

void tst_StreamText::ansiText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(AnsiPtrToString(bytes), text);
    // Both overloads must agree. The pointer form ends at the first zero byte anyway, so every row
    // gives the same text.
    QCOMPARE(AnsiPtrToString(bytes.constData()), text);
}

void tst_StreamText::headers_data()
{
    // Each row gives a raw block, the three labels' texts, the kbps number and how many lines were
    // read.
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QStringList>("expected"); // name, bit rate, genre; "-" = none
    QTest::addColumn<int>("kbps");             // 0 = none
    QTest::addColumn<int>("lines");

    // Builds a block as the stream reader hands it over: every line ends in a NUL, and one more
    // NUL is the empty line that ends the block.
    auto block = [](std::initializer_list<const char *> lines) {
        QByteArray b;
        for (const char *line : lines) {
            b += line;
            b += '\0';
        }
        b += '\0';
        return b;
    };
    QTest::newRow("icy answer")
        << block({"ICY 200 OK", "icy-name:Radio X", "icy-br:128", "icy-genre:Pop"})
        << QStringList{u"Radio X"_s, u"128"_s, u"Pop"_s} << 128 << 4;
    // Lower-case icy- names fill the label fields. ICY-BR in upper case still gives kbps 96 but no
    // label text.
    QTest::newRow("upper case is no label, but a bit rate")
        << block({"HTTP/1.0 200 OK", "ICY-NAME:Radio X", "ICY-BR: 96"})
        << QStringList{u"-"_s, u"-"_s, u"-"_s} << 96 << 3;
    QTest::newRow("leading blank kept in the label, not in the number")
        << block({"HTTP/1.1 200 OK", "icy-name: Radio X", "icy-br: 64"})
        << QStringList{u" Radio X"_s, u" 64"_s, u"-"_s} << 64 << 3;
    // An empty value is an empty string, not "none": name and genre are empty QStrings, while the
    // bit rate without a line stays "-".
    QTest::newRow("empty lines are not missing ones")
        << block({"ICY 200 OK", "icy-name:", "icy-genre:"})
        << QStringList{QString(), u"-"_s, QString()} << 0 << 3;
    // The bit-rate label keeps "128,128" as sent, and kbps takes only the first number.
    QTest::newRow("two rates: the label shows them, the number is the first")
        << block({"ICY 200 OK", "icy-br:128,128"}) << QStringList{u"-"_s, u"128,128"_s, u"-"_s} << 128 << 2;
    // "5" still shows in the label, but kbps is none for it.
    QTest::newRow("a bit rate out of range is none")
        << block({"ICY 200 OK", "icy-br:5"}) << QStringList{u"-"_s, u"5"_s, u"-"_s} << 0 << 2;
    QTest::newRow("later line wins")
        << block({"ICY 200 OK", "icy-name:First", "icy-name:Second"})
        << QStringList{u"Second"_s, u"-"_s, u"-"_s} << 0 << 3;
    // The 15-byte literal, its NULs included, comes after the block's empty line, so the reader
    // stops at 1 line and never sees icy-name.
    QTest::newRow("lines after the empty line are not read")
        << (block({"ICY 200 OK"}) + QByteArray("icy-name:Late\0\0", 15))
        << QStringList{u"-"_s, u"-"_s, u"-"_s} << 0 << 1;
    QTest::newRow("latin-1 name")
        << block({"ICY 200 OK", "icy-name:B\xfcrgerfunk"})
        << QStringList{u"Bürgerfunk"_s, u"-"_s, u"-"_s} << 0 << 2;
    // 25 bytes with no closing empty line: the second line is still read, giving 2 lines and genre
    // "Jazz".
    QTest::newRow("block without its final empty line")
        << QByteArray("ICY 200 OK\0icy-genre:Jazz", 25)
        << QStringList{u"-"_s, u"-"_s, u"Jazz"_s} << 0 << 2;
    QTest::newRow("no block") << QByteArray() << QStringList{u"-"_s, u"-"_s, u"-"_s} << 0 << 0;
}

void tst_StreamText::headers()
{
    QFETCH(QByteArray, block);
    QFETCH(QStringList, expected);
    QFETCH(int, kbps);
    QFETCH(int, lines);
    // fromBlock parses the whole block at once; each optional field is empty when its line was
    // missing.
    const StreamHeaders headers = StreamHeaders::fromBlock(block);
    // Maps a missing value to "-", so an empty string and a missing value compare differently.
    const auto shown = [](const std::optional<QString> &v) { return v ? *v : u"-"_s; };
    QCOMPARE(shown(headers.name), expected.at(0));
    QCOMPARE(shown(headers.bitRate), expected.at(1));
    QCOMPARE(shown(headers.genre), expected.at(2));
    QCOMPARE(headers.kbps.value_or(0), kbps);
    QCOMPARE(headers.lines.size(), lines);
}

void tst_StreamText::title_data()
{
    QTest::addColumn<QString>("metadata");
    QTest::addColumn<bool>("isTitle");
    QTest::addColumn<QString>("title");
    QTest::newRow("usual") << u"StreamTitle='Artist - Song';StreamUrl='';"_s << true << u"Artist - Song"_s;
    QTest::newRow("empty title") << u"StreamTitle='';"_s << true << QString();
    // The title ends at a "';" that is followed by a field name and "=", or that ends the text.
    // Otherwise the quote and the semicolon belong to the title, as the next rows show.
    QTest::newRow("semicolon inside, at the end") << u"StreamTitle='A;B';"_s << true << u"A;B"_s;
    QTest::newRow("semicolon inside, another field follows")
        << u"StreamTitle='It's; a test';StreamUrl='http://x/';"_s << true << u"It's; a test"_s;
    QTest::newRow("quote and semicolon inside")
        << u"StreamTitle='Rock 'n' Roll';Part 2';StreamUrl='';"_s << true << u"Rock 'n' Roll';Part 2"_s;
    QTest::newRow("a field name with underscore and digits")
        << u"StreamTitle='A - B';adw_ad2='true';"_s << true << u"A - B"_s;
    // "two" is not followed by "=", so the title runs to the final "';".
    QTest::newRow("no field after it: the end counts")
        << u"StreamTitle='One';two';"_s << true << u"One';two"_s;
    QTest::newRow("semicolon right after the quote") << u"StreamTitle=';"_s << true << QString();
    QTest::newRow("no end: up to the last quote") << u"StreamTitle='It's me'"_s << true << u"It's me"_s;
    QTest::newRow("no end, no closing quote") << u"StreamTitle='Open"_s << true << u"Open"_s;
    // A title of 5000 characters comes back cut to 4080.
    QTest::newRow("longer than a metadata block holds")
        << u"StreamTitle='"_s + QString(5000, u'x') + u"';"_s << true << QString(4080, u'x');
    QTest::newRow("other key") << u"StreamUrl='x';"_s << false << QString();
    // Only "StreamTitle" with this case counts as a title; every other key gives no value.
    QTest::newRow("case matters") << u"streamtitle='x';"_s << false << QString();
    QTest::newRow("nothing") << QString() << false << QString();
}

void tst_StreamText::title()
{
    QFETCH(QString, metadata);
    QFETCH(bool, isTitle);
    // No value at all means the metadata had no title, which differs from an empty one.
    const std::optional<QString> title = parseStreamTitle(metadata);
    QCOMPARE(title.has_value(), isTitle);
    if (isTitle)
        QTEST(*title, "title");
}

QTEST_APPLESS_MAIN(tst_StreamText)
#include "tst_streamtext.moc"
