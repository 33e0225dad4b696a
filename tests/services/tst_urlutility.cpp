/*
 * Checks URLUtility's three text codings against fixed expected strings. encodeURL_UTF8
 * percent-encodes UTF-8 bytes, URLEncode escapes Latin-1 text under a length limit that reports
 * through an optional error, and URLDecode reverses escapes. A fresh URLUtility is built for each
 * call, so no state carries from one row to the next.
 */
#include "services/urlutility.h"

#include <QTest>

using namespace Qt::StringLiterals;
using tonvista::URLUtility;

class tst_UrlUtility final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every UTF-8 byte except ASCII letters and digits becomes %XX in upper-case hex. That
    // includes the marks @ . - _ ~, as the address row shows.
    void encodeUtf8_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("letters and digits stay") << u"abcXYZ019"_s << u"abcXYZ019"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("space") << u"a b"_s << u"a%20b"_s;
        QTest::newRow("line feed") << u"\n"_s << u"%0A"_s;
        QTest::newRow("address characters") << u"@.-_~"_s << u"%40%2E%2D%5F%7E"_s;
        QTest::newRow("a with diaeresis") << u"\u00e4"_s << u"%C3%A4"_s;
        QTest::newRow("section sign") << u"\u00a7"_s << u"%C2%A7"_s;
        // U+0080 and U+07FF are the lowest and highest two-byte characters: 0x80 gives C2 80, and
        // 0x7FF gives DF BF.
        QTest::newRow("two bytes, first and last") << u"\u0080\u07ff"_s << u"%C2%80%DF%BF"_s;
        QTest::newRow("euro sign") << u"\u20ac"_s << u"%E2%82%AC"_s;
        QTest::newRow("U+9000") << u"\u9000"_s << u"%E9%80%80"_s;
        QTest::newRow("U+FFFF") << u"\uffff"_s << u"%EF%BF%BF"_s;
        // The pair D83D DE00 is combined into U+1F600 before encoding, giving one four-byte
        // sequence rather than two encoded halves.
        QTest::newRow("surrogate pair") << QString::fromUtf16(u"\U0001F600") << u"%F0%9F%98%80"_s;
        QTest::newRow("highest code point") << QString::fromUtf16(u"\U0010FFFF") << u"%F4%8F%BF%BF"_s;
        // An unpaired surrogate, whether at the start, after a letter or at the end, becomes EF BF
        // BD, the UTF-8 of U+FFFD, and the following text is kept.
        QTest::newRow("lone high surrogate")
            << QString(QChar(char16_t(0xD83D))) + u'a' << u"%EF%BF%BDa"_s;
        QTest::newRow("lone low surrogate")
            << u'a' + QString(QChar(char16_t(0xDE00))) << u"a%EF%BF%BD"_s;
        QTest::newRow("high surrogate at the end")
            << u"x"_s + QChar(char16_t(0xD83D)) << u"x%EF%BF%BD"_s;
    }
    void encodeUtf8()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(URLUtility().encodeURL_UTF8(text), encoded);
    }

    // URLEncode leaves the address marks : / ? = & alone and escapes space and the listed unsafe
    // marks. A Latin-1 character becomes its single byte (ü gives %FC), and anything beyond
    // Latin-1 becomes a plain "?". With the flag, a space becomes + and a real + is escaped as
    // %2B.
    void encode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("spacePlus");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("an address stays") << u"http://a.de/x?y=1&z=2"_s << false << u"http://a.de/x?y=1&z=2"_s;
        QTest::newRow("unsafe characters") << u"a b\"<>%{}|\\^[]`#"_s << false
                                           << u"a%20b%22%3C%3E%25%7B%7D%7C%5C%5E%5B%5D%60%23"_s;
        QTest::newRow("Latin-1 letter") << u"\u00fc"_s << false << u"%FC"_s;
        QTest::newRow("outside Latin-1") << u"\u20ac"_s << false << u"?"_s;
        QTest::newRow("space and plus, flag") << u"a b+c"_s << true << u"a+b%2Bc"_s;
        QTest::newRow("space and plus, no flag") << u"a b+c"_s << false << u"a%20b+c"_s;
    }
    void encode()
    {
        QFETCH(QString, text);
        QFETCH(bool, spacePlus);
        QFETCH(QString, encoded);
        // The error is checked after every row: a successful encoding must leave it empty.
        std::optional<URLUtility::Error> error;
        QCOMPARE(URLUtility().URLEncode(text, spacePlus, &error), encoded);
        QVERIFY(!error);
    }

    // Texts of up to 2048 characters are encoded. One character more returns an empty string and
    // fills the error with its number, source and description.
    void encodeRefusesLongTexts()
    {
        std::optional<URLUtility::Error> error;
        QCOMPARE(URLUtility().URLEncode(QString(2048, u'a'), false, &error), QString(2048, u'a'));
        QVERIFY(!error);
        QCOMPARE(URLUtility().URLEncode(QString(2049, u'a'), false, &error), QString());
        QVERIFY(error);
        QCOMPARE(error->number, 0x8004D700u);
        QCOMPARE(error->source, u"URLUtility.URLEncode"_s);
        QCOMPARE(error->description, u"URL parameter too long"_s);
    }

    // Escapes decode with hex digits of either case (%7e gives ~), and a single byte reads as
    // Latin-1. Malformed escapes such as "%2", "%zz" or a trailing "%" are copied as they stand.
    // With the flag, + becomes a space, while %2B still yields a real +.
    void decode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("plusSpace");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("escapes") << u"a%20b%2Fc%7e"_s << false << u"a b/c~"_s;
        QTest::newRow("Latin-1 byte") << u"%FC"_s << false << u"\u00fc"_s;
        QTest::newRow("broken escapes stay") << u"%2%zz%"_s << false << u"%2%zz%"_s;
        QTest::newRow("plus, flag") << u"a+b%2B"_s << true << u"a b+"_s;
        QTest::newRow("plus, no flag") << u"a+b"_s << false << u"a+b"_s;
    }
    void decode()
    {
        QFETCH(QString, text);
        QFETCH(bool, plusSpace);
        QFETCH(QString, decoded);
        QCOMPARE(URLUtility().URLDecode(text, plusSpace), decoded);
    }
};

// QTEST_APPLESS_MAIN creates no application object, so these tests need no event loop.
QTEST_APPLESS_MAIN(tst_UrlUtility)
#include "tst_urlutility.moc"
