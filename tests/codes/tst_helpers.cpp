#include "engine/showntext.h"
#include "player/helpers.h"

#include <QTest>
#include <QWidget>

#include <memory>

using namespace Qt::StringLiterals;
using tonvista::IsFormLoaded;
using tonvista::IsValidEmailAddress;

class tst_Helpers final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emailAddress_data();
    void emailAddress();
    void formLoaded();
    void shownText_data();
    void shownText();
    void plainToolTip_data();
    void plainToolTip();
};

void tst_Helpers::emailAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");

    QTest::newRow("plain") << u"hans.meier@example.de"_s << true;
    QTest::newRow("one letter before @, two-letter end") << u"a@b.de"_s << true;
    QTest::newRow("upper case") << u"Hans.MEIER@Example.COM"_s << true;
    QTest::newRow("underscore and hyphen") << u"h_m-x@mail-host.org"_s << true;
    QTest::newRow("digits everywhere") << u"h4ns9@m41l.d3"_s << true;
    QTest::newRow("digits as last part") << u"x@example.123"_s << true;
    QTest::newRow("sub-domains") << u"x@a.b.c.info.de"_s << true;

    QTest::newRow("empty") << QString() << false;
    QTest::newRow("no @") << u"hans.example.de"_s << false;
    QTest::newRow("second @") << u"hans@meier@example.de"_s << false;
    QTest::newRow("empty local part") << u"@example.de"_s << false;
    QTest::newRow("empty domain") << u"hans@"_s << false;
    QTest::newRow("blank") << u"hans meier@example.de"_s << false;
    QTest::newRow("trailing blank") << u"hans@example.de "_s << false;
    QTest::newRow("plus") << u"hans+radio@example.de"_s << false;
    QTest::newRow("umlaut") << u"jürgen@example.de"_s << false;
    QTest::newRow("upper-case umlaut") << u"JÜRGEN@example.de"_s << false;
    // Lower-cases to "k" under Unicode rules; still not a letter a to z.
    QTest::newRow("Kelvin sign") << u"\u212Aarl@example.de"_s << false;
    QTest::newRow("local begins with .") << u".hans@example.de"_s << false;
    QTest::newRow("local ends with .") << u"hans.@example.de"_s << false;
    QTest::newRow("domain begins with .") << u"hans@.example.de"_s << false;
    QTest::newRow("domain ends with .") << u"hans@example.de."_s << false;
    QTest::newRow(".. in local part") << u"hans..meier@example.de"_s << false;
    QTest::newRow(".. in domain") << u"hans@example..de"_s << false;
    QTest::newRow("domain without .") << u"hans@localhost"_s << false;
    QTest::newRow("last part of one") << u"hans@example.d"_s << false;
    QTest::newRow("last part of four") << u"hans@example.info"_s << false;
    QTest::newRow("last part of six") << u"hans@example.museum"_s << false;
}

void tst_Helpers::emailAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(IsValidEmailAddress(address), valid);
}

void tst_Helpers::formLoaded()
{
    QVERIFY(!IsFormLoaded(u"frmInfo"_s));

    auto info = std::make_unique<QWidget>();
    info->setObjectName(u"frmInfo"_s);
    // Loaded counts, shown or not.
    QVERIFY(IsFormLoaded(u"FRMINFO"_s));
    info->show();
    QVERIFY(IsFormLoaded(u"FRMINFO"_s));
    QVERIFY(IsFormLoaded(u"frminfo"_s));
    QVERIFY(IsFormLoaded(u"frmInfo"_s));
    QVERIFY(!IsFormLoaded(u"frmUpdate"_s));
    QVERIFY(!IsFormLoaded(u"frmInf"_s));
    QVERIFY(!IsFormLoaded(QString()));

    // A child widget is no window of the program.
    auto *label = new QWidget(info.get());
    label->setObjectName(u"frmMerkzettel"_s);
    QVERIFY(!IsFormLoaded(u"frmMerkzettel"_s));

    info.reset();
    QVERIFY(!IsFormLoaded(u"frmInfo"_s));
}

void tst_Helpers::shownText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const QString a999 = QString(999, u'a');
    const QString a1000 = QString(1000, u'a');
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("short, as typed") << u"<b>Radio</b>  Eins"_s << u"<b>Radio</b>  Eins"_s;
    QTest::newRow("exactly the limit") << a1000 << a1000;
    QTest::newRow("one unit more") << QString(a1000 + u'b') << QString(a1000 + u'\u2026');
    QTest::newRow("8 MB") << QString(a999 + QString(8 * 1024 * 1024, u'z')) << QString(a999 + u"z\u2026"_s);
    QTest::newRow("pair across the cut") << QString(a999 + u"\U0001F600b"_s) << QString(a999 + u'\u2026');
    QTest::newRow("pair just before the cut") << QString(QString(998, u'a') + u"\U0001F600b"_s)
                                              << QString(QString(998, u'a') + u"\U0001F600\u2026"_s);
    QTest::newRow("combining mark after the cut") << QString(a999 + u"e\u0301x"_s) << QString(a999 + u'\u2026');
    // One character of base and marks longer than the limit: cut between
    // code points rather than show nothing.
    QTest::newRow("one endless grapheme") << QString(u'e' + QString(2000, u'\u0301'))
                                          << QString(u'e' + QString(999, u'\u0301') + u'\u2026');
}

void tst_Helpers::shownText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(tonvista::shownText(text), shown);
}

void tst_Helpers::plainToolTip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tip");
    QTest::newRow("empty: no tooltip") << QString() << QString();
    QTest::newRow("plain name") << u"Bayern 3"_s << u"<qt>Bayern 3</qt>"_s;
    QTest::newRow("markup") << u"<img src=\"file:///tmp/x.png\"><b>x</b> & co"_s
                            << u"<qt>&lt;img src=&quot;file:///tmp/x.png&quot;&gt;&lt;b&gt;x&lt;/b&gt; &amp; co</qt>"_s;
    QTest::newRow("runs of blanks, lines") << u" a  b\nc"_s << u"<qt>&nbsp;a &nbsp;b<br>c</qt>"_s;
    QTest::newRow("cut") << QString(1200, u'<') << QString(u"<qt>"_s + u"&lt;"_s.repeated(1000) + u"\u2026</qt>"_s);
}

void tst_Helpers::plainToolTip()
{
    QFETCH(QString, text);
    QFETCH(QString, tip);
    QCOMPARE(tonvista::plainToolTip(text), tip);
}

QTEST_MAIN(tst_Helpers)
#include "tst_helpers.moc"
