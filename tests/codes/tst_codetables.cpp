#include "platform/controls/sevtext.h"
#include "player/codetables.h"
#include "player/frmbilder.h"

#include <QComboBox>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tonvista;

namespace {

QImage image(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// The picture a box shows beside the entry with this text.
QImage entryPicture(const sevText &box, const QString &text)
{
    for (int i = 0; i < box.count(); ++i) {
        if (box.itemText(i) == text)
            return image(box.picture(box.itemPictureKey(i)));
    }
    return {};
}

} // namespace

class tst_CodeTables final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lookups_data();
    void lookups();
    void countryCombo();
    void languageCombo();
    void sameFlagsAcrossBoxes_data();
    void sameFlagsAcrossBoxes();
    void fillAddsToWhatIsThere();
};

void tst_CodeTables::lookups_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("countryRow");
    QTest::addColumn<int>("languageRow");

    QTest::newRow("GER") << u"GER"_s << 1 << -1;
    QTest::newRow("ger") << u"ger"_s << -1 << 1;
    QTest::newRow("Ger") << u"Ger"_s << -1 << -1;
    QTest::newRow("SLO Slovenia") << u"SLO"_s << 15 << -1;
    QTest::newRow("slo Slovak") << u"slo"_s << -1 << 11;
    QTest::newRow("slv Slovenian") << u"slv"_s << -1 << 12;
    QTest::newRow("LUX last") << u"LUX"_s << 16 << -1;
    QTest::newRow("AUT") << u"AUT"_s << 2 << -1;
    QTest::newRow("mac") << u"mac"_s << -1 << 10;
    QTest::newRow("unknown ?") << u"?"_s << -1 << -1;
    QTest::newRow("empty") << QString() << -1 << -1;
    QTest::newRow("placeholder Land") << u"Land"_s << -1 << -1;
    QTest::newRow("placeholder Sprache") << u"Sprache"_s << -1 << -1;
    QTest::newRow("trailing blank") << u"GER "_s << -1 << -1;
}

void tst_CodeTables::lookups()
{
    QFETCH(QString, code);
    QFETCH(int, countryRow);
    QFETCH(int, languageRow);
    QCOMPARE(findCountryRow(code).value_or(-1), countryRow);
    QCOMPARE(findLanguageRow(code).value_or(-1), languageRow);
}

void tst_CodeTables::countryCombo()
{
    sevText box;
    box.setStyle(sevText::PictureDropDown);
    FillCountryCombo(box);

    const QStringList expected{u"Land"_s, u"GER"_s, u"AUT"_s, u"SUI"_s, u"GBR"_s, u"ITA"_s,
                               u"FRA"_s,  u"ESP"_s, u"BEL"_s, u"BUL"_s, u"DEN"_s, u"IRL"_s,
                               u"MKD"_s,  u"NED"_s, u"SVK"_s, u"SLO"_s, u"LUX"_s};
    QStringList entries;
    for (int i = 0; i < box.count(); ++i)
        entries << box.itemText(i);
    QCOMPARE(entries, expected);
    QCOMPARE(box.text(), u"Land"_s);

    const frmBilder &store = frmBilder::instance();
    for (int i = 0; i < box.count(); ++i) {
        const QString key = box.itemPictureKey(i);
        QCOMPARE(key, CountryCodeTable[std::size_t(i)].pictureKey.toString());
        QVERIFY2(!box.picture(key).isNull(), qPrintable(key));
        QCOMPARE(image(box.picture(key)), image(store.imgLand(i)));
        // Pictures went in before the entries, so every entry shows one.
        QVERIFY2(!box.comboBox()->itemIcon(i).isNull(), qPrintable(key));
    }
    QCOMPARE(entryPicture(box, u"Land"_s), image(store.imgLand(0))); // the house
}

void tst_CodeTables::languageCombo()
{
    sevText box;
    box.setStyle(sevText::PictureDropDown);
    FillLanguageCombo(box);

    const QStringList expected{u"Sprache"_s, u"ger"_s, u"eng"_s, u"fre"_s, u"spa"_s, u"dut"_s, u"ita"_s,
                               u"dan"_s,     u"gle"_s, u"bul"_s, u"mac"_s, u"slo"_s, u"slv"_s};
    QStringList entries;
    for (int i = 0; i < box.count(); ++i)
        entries << box.itemText(i);
    QCOMPARE(entries, expected);
    QCOMPARE(box.text(), u"Sprache"_s);

    const QStringList keys{u"sprache"_s,     u"deutsch"_s,     u"englisch"_s, u"französisch"_s, u"spanisch"_s,
                           u"niederländisch"_s, u"italienisch"_s, u"dänisch"_s, u"irisch"_s, u"bulgarisch"_s,
                           u"makedonisch"_s, u"slowakisch"_s,  u"slowenisch"_s};
    for (int i = 0; i < box.count(); ++i) {
        QCOMPARE(box.itemPictureKey(i), keys[i]);
        QVERIFY2(!box.picture(keys[i]).isNull(), qPrintable(keys[i]));
        QVERIFY2(!box.comboBox()->itemIcon(i).isNull(), qPrintable(keys[i]));
    }
    QCOMPARE(entryPicture(box, u"Sprache"_s), image(frmBilder::instance().imgSprache())); // the ear
}

void tst_CodeTables::sameFlagsAcrossBoxes_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("country");

    QTest::newRow("ger GER") << u"ger"_s << u"GER"_s;
    QTest::newRow("eng GBR") << u"eng"_s << u"GBR"_s;
    QTest::newRow("fre FRA") << u"fre"_s << u"FRA"_s;
    QTest::newRow("spa ESP") << u"spa"_s << u"ESP"_s;
    QTest::newRow("dut NED") << u"dut"_s << u"NED"_s;
    QTest::newRow("ita ITA") << u"ita"_s << u"ITA"_s;
    QTest::newRow("dan DEN") << u"dan"_s << u"DEN"_s;
    QTest::newRow("gle IRL") << u"gle"_s << u"IRL"_s;
    QTest::newRow("bul BUL") << u"bul"_s << u"BUL"_s;
    QTest::newRow("mac MKD") << u"mac"_s << u"MKD"_s;
    QTest::newRow("slo SVK") << u"slo"_s << u"SVK"_s;
    QTest::newRow("slv SLO") << u"slv"_s << u"SLO"_s;
}

void tst_CodeTables::sameFlagsAcrossBoxes()
{
    QFETCH(QString, language);
    QFETCH(QString, country);

    sevText countries, languages;
    countries.setStyle(sevText::PictureDropDown);
    languages.setStyle(sevText::PictureDropDown);
    FillCountryCombo(countries);
    FillLanguageCombo(languages);

    const QImage flag = entryPicture(countries, country);
    QVERIFY(!flag.isNull());
    QCOMPARE(entryPicture(languages, language), flag);
    // What the station info panel takes for a station's codes.
    QCOMPARE(image(languageFlag(*findLanguageRow(language))), flag);
    QCOMPARE(image(countryFlag(*findCountryRow(country))), flag);
}

void tst_CodeTables::fillAddsToWhatIsThere()
{
    sevText box;
    box.setStyle(sevText::PictureDropDown);
    box.addItem(u"vorher"_s);
    FillCountryCombo(box);
    QCOMPARE(box.count(), 18);
    QCOMPARE(box.itemText(0), u"vorher"_s);
    QCOMPARE(box.itemText(1), u"Land"_s);
}

QTEST_MAIN(tst_CodeTables)
#include "tst_codetables.moc"
