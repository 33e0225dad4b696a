// The station editor's and the add dialog's field rules, without a window.

#include "services/stationeditorfields.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace tonvista;

// Checks, without a window, how the station editor's field helpers turn stored text into what the
// boxes show and back, each test running one helper over its data rows.
class tst_StationEditorFields final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // splitGenres cuts the stored text at commas into four boxes and trims only spaces from each
    // part. Parts after the fourth are dropped. joinGenres puts all four boxes back with commas,
    // empty ones included, and cuts the result to 50 characters.
    void genres_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("joined");
        // Three parts leave the fourth box empty, so the joined text ends in a comma.
        QTest::newRow("blanks around the parts go") << u" Pop , Rock,Jazz"_s
                                                    << QStringList{u"Pop"_s, u"Rock"_s, u"Jazz"_s, QString()}
                                                    << u"Pop,Rock,Jazz,"_s;
        QTest::newRow("a fifth part is dropped") << u"a,b,c,d,e"_s << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s}
                                                 << u"a,b,c,d"_s;
        // Four empty boxes still join with their three commas.
        QTest::newRow("empty") << QString() << QStringList{QString(), QString(), QString(), QString()} << u",,,"_s;
        QTest::newRow("only blanks are trimmed, a tab stays")
            << u"\tPop ,Rock"_s << QStringList{u"\tPop"_s, u"Rock"_s, QString(), QString()} << u"\tPop,Rock,,"_s;
        const QString longGenre(40, u'x');
        // The boxes keep both 40-character parts whole. The joined text, 40 + 1 + 40 + 2 = 83
        // characters, is cut to its first 50: forty x, a comma and nine x.
        QTest::newRow("cut to 50 characters")
            << longGenre + u',' + longGenre << QStringList{longGenre, longGenre, QString(), QString()}
            << QString(longGenre + u',' + longGenre).left(50);
    }
    void genres()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, boxes);
        QFETCH(QString, joined);
        const GenreTexts split = splitGenres(stored);
        // GenreTexts is compared through its iterators, so a row must list all four boxes, empty
        // ones too.
        QCOMPARE(QStringList(split.begin(), split.end()), boxes);
        QCOMPARE(joinGenres(split), joined);
    }

    // storedBitrate pads two digits to three with a leading zero (96 becomes 096). One digit,
    // three digits and empty text pass through unchanged.
    void bitrate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("two digits") << u"96"_s << u"096"_s;
        QTest::newRow("three digits") << u"128"_s << u"128"_s;
        QTest::newRow("one digit") << u"8"_s << u"8"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void bitrate()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(storedBitrate(typed), stored);
    }

    // shownCode shows the text only when it is a code like GER; otherwise it shows the
    // placeholder. storedEditorCode writes "?" wherever the placeholder shows. storedNewCode keeps
    // the typed text, too long or empty, and writes "?" only for "?" or the placeholder.
    void codes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("storedByEditor");
        QTest::addColumn<QString>("storedByAdd");
        const QString placeholder = u"Land"_s;
        QTest::newRow("a code") << u"GER"_s << u"GER"_s << u"GER"_s << u"GER"_s;
        QTest::newRow("the unknown code") << u"?"_s << placeholder << u"?"_s << u"?"_s;
        QTest::newRow("too long") << u"GERM"_s << placeholder << u"?"_s << u"GERM"_s;
        QTest::newRow("empty") << QString() << placeholder << u"?"_s << QString();
        QTest::newRow("the placeholder") << placeholder << placeholder << u"?"_s << u"?"_s;
    }
    void codes()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QString, storedByEditor);
        QFETCH(QString, storedByAdd);
        QCOMPARE(shownCode(text, u"Land"_s), shown);
        QCOMPARE(storedEditorCode(text), storedByEditor);
        QCOMPARE(storedNewCode(text, u"Land"_s), storedByAdd);
    }

    // Only the exact text "ja" reads as a favourite: a capital letter or a trailing blank already
    // makes it false.
    void favourite()
    {
        QCOMPARE(favouriteText(true), u"ja"_s);
        QCOMPARE(favouriteText(false), u"nein"_s);
        for (const QString &text : {u"Ja"_s, u"ja "_s, u"nein"_s, QString()})
            QVERIFY2(!favouriteFromText(text), qPrintable(text));
        QVERIFY(favouriteFromText(u"ja"_s));
    }

    // leadingWholeNumber skips leading blanks, takes an optional sign and ASCII digits, and
    // ignores what follows them. No digits, a lone sign, non-ASCII digits or a value beyond int,
    // as 99999999999 is, all give 0.
    void leadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::newRow("digits") << u"42"_s << 42;
        QTest::newRow("blanks before, text after") << u"  42 kbps"_s << 42;
        QTest::newRow("signs") << u"-7"_s << -7;
        QTest::newRow("plus") << u"+5x"_s << 5;
        QTest::newRow("no number") << u"abc"_s << 0;
        QTest::newRow("a sign alone") << u"-"_s << 0;
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("digits of another script") << u"\u0663"_s << 0;
        QTest::newRow("too large for a number") << u"99999999999"_s << 0;
    }
    void leadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(int, number);
        QCOMPARE(leadingWholeNumber(text), number);
    }

    void addressRule_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("passes");
        QTest::newRow("12 characters") << u"http://ab.de"_s << true;
        QTest::newRow("11 characters") << u"http://a.de"_s << false;
        QTest::newRow("https") << u"https://a.de"_s << true;
        QTest::newRow("anywhere in it") << u"xyz http://a.de"_s << true;
        QTest::newRow("capitals") << u"HTTP://abc.de"_s << false;
        QTest::newRow("no scheme") << u"www.example.de"_s << false;
    }
    void addressRule()
    {
        QFETCH(QString, address);
        QFETCH(bool, passes);
        QCOMPARE(passesAddressRule(address), passes);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no widgets.
QTEST_GUILESS_MAIN(tst_StationEditorFields)
#include "tst_stationeditorfields.moc"
