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

QTEST_MAIN(tst_Helpers)
#include "tst_helpers.moc"
