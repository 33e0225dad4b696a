#include "player/frmbilder.h"
#include "player/helpers.h"

#include <QDir>
#include <QImageReader>
#include <QTest>

using namespace Qt::StringLiterals;
using tonvista::frmBilder;

class tst_FrmBilder final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadedOnFirstUse();
    void everyPicture_data();
    void everyPicture();
    void unknownNames();
};

void tst_FrmBilder::loadedOnFirstUse()
{
    QVERIFY(!frmBilder::isLoaded());
    QVERIFY(!tonvista::IsFormLoaded(u"frmBilder"_s));

    const frmBilder &store = frmBilder::instance();
    QVERIFY(frmBilder::isLoaded());
    QCOMPARE(&frmBilder::instance(), &store);
    QVERIFY(tonvista::IsFormLoaded(u"FRMBILDER"_s));
    QVERIFY(!store.isVisible());

    frmBilder::unload();
    QVERIFY(!frmBilder::isLoaded());
    QVERIFY(!tonvista::IsFormLoaded(u"frmBilder"_s));
    // And back on the next use.
    QVERIFY(!frmBilder::instance().imgYes().isNull());
}

void tst_FrmBilder::everyPicture_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");

    const QSize flagSizes[frmBilder::LandCount] = {
        {16, 16}, {24, 24}, {21, 14}, {20, 20}, {16, 16}, {15, 10}, {15, 10}, {21, 14}, {15, 13},
        {15, 9},  {15, 10}, {15, 10}, {15, 10}, {15, 10}, {15, 10}, {15, 10}, {15, 10},
    };
    for (int i = 0; i < frmBilder::LandCount; ++i)
        QTest::addRow("imgLand(%d)", i) << u"imgLand(%1)"_s.arg(i) << QByteArray("gif") << flagSizes[i];
    const struct {
        const char *control;
        const char *format;
        QSize size;
    } others[] = {
        {"imgSprache", "gif", {16, 16}},    {"imgYes", "gif", {16, 16}},    {"imgNo", "gif", {16, 16}},
        {"imgUp", "gif", {10, 10}},         {"imgDown", "gif", {10, 10}},   {"imgEdit", "gif", {16, 16}},
        {"imgDel", "gif", {16, 16}},        {"imgSync", "gif", {16, 16}},   {"imgPlay", "gif", {40, 40}},
        {"imgStop", "bmp", {16, 16}},       {"imgRecIn", "gif", {24, 24}},  {"imgRecAkt", "gif", {24, 24}},
        {"imgBewertung(0)", "bmp", {50, 10}},
    };
    for (const auto &o : others)
        QTest::newRow(o.control) << QString::fromLatin1(o.control) << QByteArray(o.format) << o.size;
    for (int i = 0; i < frmBilder::FestsenderCount; ++i)
        QTest::addRow("imgFestsender(%d)", i) << u"imgFestsender(%1)"_s.arg(i) << QByteArray("bmp") << QSize(18, 18);
}

void tst_FrmBilder::everyPicture()
{
    QFETCH(QString, control);
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);

    QVERIFY(frmBilder::controlNames().contains(control));
    const QPixmap picture = frmBilder::instance().picture(control);
    QVERIFY2(!picture.isNull(), qPrintable(control));
    QCOMPARE(picture.size(), size);

    // The file itself is of the format the store's table gives.
    QString file = control;
    file.replace(u'(', u'-').remove(u')');
    QImageReader reader(QDir(frmBilder::pictureFolder()).filePath(file + u'.' + QString::fromLatin1(format)));
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.format(), format);
}

void tst_FrmBilder::unknownNames()
{
    const frmBilder &store = frmBilder::instance();
    QVERIFY(store.imgLand(17).isNull());
    QVERIFY(store.imgLand(-1).isNull());
    QVERIFY(store.imgFestsender(7).isNull());
    QVERIFY(store.imgBewertung(1).isNull());
    QVERIFY(store.picture(u"imgland(1)"_s).isNull());
    // The named accessors and the indexed ones are the same pictures.
    QCOMPARE(store.imgLand(4).toImage(), store.picture(u"imgLand(4)"_s).toImage());
    QCOMPARE(store.imgFestsender(3).toImage(), store.picture(u"imgFestsender(3)"_s).toImage());
}

QTEST_MAIN(tst_FrmBilder)
#include "tst_frmbilder.moc"
