// The station list on a real QTreeView: the reload by name with its edge
// cases, the row fill, the rating pictures, the selection of the current
// station, clicks beside the name column, the shipped catalogue and the
// first start showing it.

#include "catalogueFixture.h"
#include "engine/database.h"
#include "player/stationlist.h"
#include "tools/catalogue/cataloguerules.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTreeView>

using namespace tonvista;

// Tests the station list attached to a real QTreeView. init makes a new view, attaches the list
// with a callback that records every count text in m_counts, and resets CurrentStation; cleanup
// destroys the view and checks that stationList() is gone with it. Each list test writes a
// catalogue, calls ReloadStationList and reads the model back by column or by row. Later tests
// check the rating pictures pixel by pixel, clicks on the view, and the catalogue shipped beside
// the binaries, found through TONVISTA_BIN_DIR.
class TestDbStationList : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QTreeView> m_view;
    QStringList m_counts;

    // The catalogue file is replaced in the shared temporary directory, and the engine is pointed
    // at it.
    void makeCatalogue(const QList<QVariantMap> &rows)
    {
        const QString path = m_dir.filePath(u"list.tvl"_s);
        QFile::remove(path);
        fixture::makeCatalogue(path, rows);
        setDatabasePath(path);
    }

    StationListModel *model() const { return stationList()->model(); }

    // Reads the display text of column c for every row of the model, top to bottom.
    QStringList column(int c) const
    {
        QStringList values;
        for (int r = 0; r < model()->rowCount(); ++r)
            values.append(model()->index(r, c).data().toString());
        return values;
    }

    // A selectedRow below zero means nothing is selected, which gives an empty text.
    QString selectedNr() const
    {
        const int row = stationList()->selectedRow();
        return row < 0 ? QString() : model()->row(row).nr;
    }

    // A red channel over 180 with a green channel under 80 counts as a filled star.
    static bool isRed(QRgb p) { return qRed(p) > 180 && qGreen(p) < 80; }

private Q_SLOTS:
    void init()
    {
        m_counts.clear();
        m_view = std::make_unique<QTreeView>();
        // The fixed size of 393 by 137 gives a known width, which the name column's size is
        // measured against.
        m_view->resize(393, 137);
        attachStationList(m_view.get(), [this](const QString &text) { m_counts.append(text); });
        m_view->show();
        CurrentStation = StationRecord();
    }

    void cleanup()
    {
        m_view.reset();
        // Destroying the view detaches the list, so no test sees the model of the previous one.
        QVERIFY(!stationList());
    }

    void reloadFillsByName()
    {
        makeCatalogue({fixture::station(3, u"Zeta"_s, {{u"bewertung"_s, 3}, {u"Bitrate"_s, u"096"_s},
                                                       {u"Favorit"_s, 1}, {u"beschreibung"_s, QVariant()}}),
                       fixture::station(1, u"Ärger FM"_s, {{u"beschreibung"_s, u"gut"_s}}),
                       fixture::station(2, u"alpha"_s, {{u"bewertung"_s, 5}}),
                       fixture::station(4, u"Ohne Adresse"_s, {{u"SenderUrl"_s, u""_s}}),
                       fixture::station(5, u"Null Adresse"_s, {{u"SenderUrl"_s, QVariant()}}),
                       fixture::station(6, u""_s),
                       fixture::station(8001, u""_s, {{u"SenderUrl"_s, u""_s}, {u"standard"_s, 0}})});
        // Only rows with both a name and an address are listed. That leaves out 4 with an empty
        // address, 5 with a Null one, 6 with an empty name and the own slot 8001, so three rows
        // remain, in German order.
        QVERIFY(ReloadStationList());
        QCOMPARE(column(StationListModel::NameColumn), (QStringList{u"alpha"_s, u"Ärger FM"_s, u"Zeta"_s}));
        QCOMPARE(column(StationListModel::NrColumn), (QStringList{u"2"_s, u"1"_s, u"3"_s}));
        QCOMPARE(column(StationListModel::UrlColumn).last(), u"http://127.0.0.1/stream3"_s);
        QCOMPARE(column(StationListModel::BitrateColumn).last(), u"096"_s); // stored text, not "96"
        QCOMPARE(column(StationListModel::BeschreibungColumn), (QStringList{u""_s, u"gut"_s, u""_s}));
        const QStringList favorit = column(StationListModel::FavoritColumn);
        // Zeta, the last row, has Favorit 1, and alpha, the first, has the default.
        QCOMPARE(favoritFromListText(favorit.last()), true);
        QCOMPARE(favoritFromListText(favorit.first()), false);
        // The picture is bewertung plus one: Zeta's 3 gives 4 and alpha's 5 gives 6.
        QCOMPARE(model()->row(2).picture, 4);
        QCOMPARE(model()->row(0).picture, 6);
        // Both sides are brought to premultiplied ARGB32, so the comparison is of pixels and not
        // of formats.
        QCOMPARE(model()->index(2, StationListModel::NameColumn).data(Qt::DecorationRole).value<QPixmap>().toImage(),
                 RatingPictures::draw(3).convertToFormat(QImage::Format_ARGB32_Premultiplied));
        // One count text is posted for the fill.
        QCOMPARE(m_counts, QStringList{u"3 Sender"_s});
        QCOMPARE(selectedNr(), u"2"_s); // the first row of a fill into an empty list
        // The name column takes the view's width less 22, and every other column in the loop is
        // hidden at size 0.
        QCOMPARE(m_view->header()->sectionSize(StationListModel::NameColumn), m_view->width() - 22);
        for (int c : {0, 2, 3, 4, 5, 6, 7})
            QCOMPARE(m_view->header()->sectionSize(c), 0);
        QVERIFY(!isSharedPairHeld());

        // A second reload replaces the rows.
        QVERIFY(ReloadStationList());
        // The second reload leaves three rows, not six, so the old rows are dropped first.
        QCOMPARE(model()->rowCount(), 3);
        QCOMPARE(column(StationListModel::NameColumn), (QStringList{u"alpha"_s, u"Ärger FM"_s, u"Zeta"_s}));
        QCOMPARE(column(StationListModel::BeschreibungColumn), (QStringList{u""_s, u"gut"_s, u""_s}));
        ClearStationList();
        QCOMPARE(model()->rowCount(), 0);
    }

    void rowEditAndAppendKeepTheOtherRows()
    {
        makeCatalogue({fixture::station(1, u"Äther"_s, {{u"Genre"_s, u"Jazz"_s}}), fixture::station(2, u"Bayern 3"_s),
                       fixture::station(3, u"Zeta"_s, {{u"beschreibung"_s, u"gut"_s}})});
        QVERIFY(ReloadStationList());
        // The editor's save replaces name, address and picture of one row.
        model()->setRowNameAndRating(1, u"http://127.0.0.1/neu"_s, u"Bayern Drei"_s, 4);
        const StationListRow edited = model()->row(1);
        QCOMPARE(edited.senderName, u"Bayern Drei"_s);
        QCOMPARE(edited.senderUrl, u"http://127.0.0.1/neu"_s);
        QCOMPARE(edited.picture, 5);
        QCOMPARE(edited.nr, u"2"_s);
        QCOMPARE(edited.number, 2);
        QCOMPARE(model()->row(0).genre, u"Jazz"_s);
        QCOMPARE(model()->row(2).beschreibung, u"gut"_s);
        // Rows added to a list that has rows go after them.
        StationListRow extra;
        extra.senderUrl = u"http://127.0.0.1/x"_s;
        extra.senderName = u"Öl FM"_s;
        extra.nr = u"9"_s;
        extra.number = 9;
        model()->appendRows({extra});
        QCOMPARE(column(StationListModel::NameColumn),
                 (QStringList{u"Äther"_s, u"Bayern Drei"_s, u"Zeta"_s, u"Öl FM"_s}));
        QCOMPARE(column(StationListModel::NrColumn), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"9"_s}));
        // findStation finds the appended number 9 at row 3.
        QCOMPARE(model()->findStation(9), 3);
    }

    void reloadEdgeCases_data()
    {
        QTest::addColumn<QList<QVariantMap>>("rows");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("counts");
        // Each row gives the catalogue, the result the reload must return, the names it must show
        // and the count texts it must post.
        QTest::newRow("no named row")
            << QList<QVariantMap>{fixture::station(1, u""_s), fixture::station(2, u""_s, {{u"SenderName"_s, QVariant()}})}
            << false << QStringList{} << QStringList{};
        QTest::newRow("named rows without address")
            << QList<QVariantMap>{fixture::station(1, u"A"_s, {{u"SenderUrl"_s, u""_s}}),
                                  fixture::station(2, u"B"_s, {{u"SenderUrl"_s, QVariant()}})}
            << true << QStringList{} << QStringList{u"0 Sender"_s};
        // As the sqlite3 shell stores an INSERT that names three fields.
        QTest::newRow("fields left out are no fault")
            << QList<QVariantMap>{fixture::station(1, u"A"_s),
                                  {{u"nr"_s, 2}, {u"SenderName"_s, u"B"_s}, {u"SenderUrl"_s, u"http://127.0.0.1/b"_s}},
                                  fixture::station(3, u"C"_s)}
            << true << QStringList{u"A"_s, u"B"_s, u"C"_s} << QStringList{u"3 Sender"_s};
        // The blob in Land stops the fill after A. The reload returns false, keeps the row already
        // read and posts no count.
        QTest::newRow("a country that is no text stops the fill")
            << QList<QVariantMap>{fixture::station(1, u"A"_s),
                                  fixture::station(2, u"B"_s, {{u"Land"_s, QByteArray("\x01", 1)}}),
                                  fixture::station(3, u"C"_s)}
            << false << QStringList{u"A"_s} << QStringList{};
        QTest::newRow("Null comment is no fault")
            << QList<QVariantMap>{fixture::station(1, u"A"_s, {{u"beschreibung"_s, QVariant()}})}
            << true << QStringList{u"A"_s} << QStringList{u"1 Sender"_s};
    }

    void reloadEdgeCases()
    {
        QFETCH(QList<QVariantMap>, rows);
        QFETCH(bool, result);
        QFETCH(QStringList, names);
        QFETCH(QStringList, counts);
        makeCatalogue(rows);
        QCOMPARE(ReloadStationList(), result);
        QCOMPARE(column(StationListModel::NameColumn), names);
        QCOMPARE(m_counts, counts);
        // Every outcome, failure included, must leave the shared pair free.
        QVERIFY(!isSharedPairHeld());
    }

    void nullFieldsShowTheirEmptyValues()
    {
        // Row 2 names only three fields, so the others are Null. It sorts first as A and must show
        // empty values and picture 1.
        makeCatalogue({fixture::station(1, u"B"_s, {{u"Favorit"_s, 1}, {u"bewertung"_s, 4}}),
                       {{u"nr"_s, 2}, {u"SenderName"_s, u"A"_s}, {u"SenderUrl"_s, u"http://127.0.0.1/a"_s}}});
        QVERIFY(ReloadStationList());
        const StationListRow row = model()->row(0);
        QCOMPARE(row.nr, u"2"_s);
        QCOMPARE(row.bitrate, QString());
        QCOMPARE(row.land, QString());
        QCOMPARE(row.genre, QString());
        QCOMPARE(row.beschreibung, QString());
        QCOMPARE(favoritFromListText(row.favorit), false);
        QCOMPARE(row.picture, 1);
        // The next row is read as stored.
        QCOMPARE(favoritFromListText(model()->row(1).favorit), true);
        // Row 1's Favorit 1 and bewertung 4 give true and picture 5.
        QCOMPARE(model()->row(1).picture, 5);
    }

    // A missing file and a file held by another writer both fail the reload, and neither posts a
    // count.
    void reloadFailsWithoutFile()
    {
        setDatabasePath(m_dir.filePath(u"missing.tvl"_s));
        QVERIFY(!ReloadStationList());
        makeCatalogue({fixture::station(1, u"A"_s)});
        db::Database holder;
        QVERIFY(holder.open(databasePath(), db::Sharing::Shared, db::Access::Writable));
        QVERIFY(!ReloadStationList());
        QVERIFY(m_counts.isEmpty());
    }

    void ownWritesKeepTheOrder()
    {
        // Equal names list by number; a renamed station moves at once.
        makeCatalogue({fixture::station(7, u"Gleich"_s), fixture::station(3, u"Welle"_s),
                       fixture::station(2, u"Gleich"_s, {{u"SenderUrl"_s, u"http://127.0.0.1/z"_s}}),
                       fixture::station(5, u"Äther"_s)});
        QVERIFY(ReloadStationList());
        // Äther, number 5, comes first, then the two Gleich in number order, 2 before 7, then
        // Welle.
        QCOMPARE(column(StationListModel::NrColumn), (QStringList{u"5"_s, u"2"_s, u"7"_s, u"3"_s}));
        QVERIFY(writeStationFields(3, {{u"SenderName"_s, u"Anfang"_s}}));
        QVERIFY(ReloadStationList());
        QCOMPARE(column(StationListModel::NrColumn), (QStringList{u"3"_s, u"5"_s, u"2"_s, u"7"_s}));
        // Clearing the address drops station 3 from the list.
        QVERIFY(writeStationFields(3, {{u"SenderName"_s, u"Welle"_s}, {u"SenderUrl"_s, u""_s}}));
        QVERIFY(ReloadStationList());
        QCOMPARE(column(StationListModel::NrColumn), (QStringList{u"5"_s, u"2"_s, u"7"_s}));
    }

    // 12 must not pick 120 or 128, whose numbers start with 12. 99 is not listed, so the earlier
    // selection of 7 stays.
    void selectsCurrentStationByNumber_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("selected");
        QTest::newRow("12, not 128 or 120") << 12 << u"12"_s;
        QTest::newRow("first row") << 120 << u"120"_s;
        QTest::newRow("not listed keeps the selection") << 99 << u"7"_s;
    }

    void selectsCurrentStationByNumber()
    {
        QFETCH(int, current);
        QFETCH(QString, selected);
        QList<QVariantMap> rows{fixture::station(120, u"12 Uhr Radio"_s), fixture::station(128, u"128er"_s, {{u"Bitrate"_s, u"128"_s}}),
                                fixture::station(12, u"Zwölf"_s, {{u"Bitrate"_s, u"128"_s}})};
        // 200 filler stations make the list far longer than the view, so the chosen row must be
        // scrolled into sight.
        for (int i = 0; i < 200; ++i)
            rows.append(fixture::station(1000 + i, u"Station %1"_s.arg(i, 3, 10, QChar(u'0'))));
        rows.append(fixture::station(7, u"Sieben"_s));
        makeCatalogue(rows);
        QVERIFY(ReloadStationList());
        stationList()->selectRow(model()->findStation(7));
        CurrentStation.nr = qint16(current);
        SelectCurrentStationInList();
        QCOMPARE(selectedNr(), selected);
        const QModelIndex index = model()->index(stationList()->selectedRow(), StationListModel::NameColumn);
        // The selected row's name cell must lie at least partly inside the viewport.
        QVERIFY(m_view->viewport()->rect().intersects(m_view->visualRect(index)));
        QCOMPARE(CurrentStation.SenderName, QString()); // selection never reads the station
    }

    void clickBesideTheNameColumnSelectsTheRow()
    {
        makeCatalogue({fixture::station(1, u"A"_s), fixture::station(2, u"B"_s), fixture::station(3, u"C"_s)});
        QVERIFY(ReloadStationList());
        // A point three pixels from the viewport's right edge, at the second row's height, lies
        // beside the name column, where indexAt finds no index.
        const QRect second = m_view->visualRect(model()->index(1, StationListModel::NameColumn));
        const QPoint beside(m_view->viewport()->width() - 3, second.center().y());
        QVERIFY(!m_view->indexAt(beside).isValid());
        // rowAt still maps the point to row 1, and a click there selects the row and sends clicked
        // exactly once.
        QCOMPARE(stationList()->rowAt(beside), 1);
        QSignalSpy clicked(m_view.get(), &QAbstractItemView::clicked);
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, beside);
        QCOMPARE(selectedNr(), u"2"_s);
        QCOMPARE(clicked.count(), 1);
        // A point near the bottom of the viewport lies below the last of the three rows and maps
        // to -1.
        QCOMPARE(stationList()->rowAt(QPoint(5, m_view->viewport()->height() - 2)), -1);
    }

    void ratingPictures()
    {
        const RatingPictures pictures;
        for (int k = 1; k <= 6; ++k) {
            const QImage image = pictures.picture(k).toImage();
            QCOMPARE(image.size(), QSize(50, 10));
            // Each star is sampled at its centre, x = 10 * star + 5 and y = 5. Picture k fills the
            // first k - 1 stars, so picture 1 has none and picture 6 has all five.
            for (int star = 0; star < 5; ++star)
                QCOMPARE(isRed(image.pixel(10 * star + 5, 5)), star < k - 1);
        }
        // Numbers outside 1 to 6 give a null picture.
        QVERIFY(pictures.picture(0).isNull());
        QVERIFY(pictures.picture(7).isNull());
    }

    void shippedCatalogueMeetsTheRequirements()
    {
        const QString path = qEnvironmentVariable("TONVISTA_BIN_DIR") + u"/listdefault.tvl"_s;
        QVERIFY2(QFile::exists(path), qPrintable(path));
        db::Database db;
        QVERIFY(db.open(path, db::Sharing::Shared, db::Access::ReadOnly));
        db::Recordset rs;
        QVERIFY(rs.open(db, u"SELECT * FROM einstellungen"_s, db::RecordsetKind::Snapshot));
        QCOMPARE(rs.value(u"Revision")->toString(), u"0"_s);
        QVERIFY(rs.moveNext());
        QVERIFY(rs.isEof()); // exactly one settings row
        rs.close();
        QVERIFY(rs.open(db, u"SELECT count(*) AS n FROM merkzettel"_s, db::RecordsetKind::Snapshot));
        QCOMPARE(rs.value(u"n")->toLongLong(), 0);
        rs.close();
        // Exactly 8000 rows must have nr up to 8000.
        QVERIFY(rs.open(db, u"SELECT count(*) AS n, min(nr) AS lo, max(nr) AS hi FROM liste WHERE nr <= 8000"_s,
                        db::RecordsetKind::Snapshot));
        QCOMPARE(rs.value(u"n")->toLongLong(), 8000); // a row for every number an update may name
        rs.close();
        // Rows above 8000 are free own slots: each has standard 0 and no address, and there must
        // be at least 100 of them.
        QVERIFY(rs.open(db, u"SELECT * FROM liste WHERE nr > 8000"_s, db::RecordsetKind::Snapshot));
        int own = 0;
        for (; !rs.isEof(); (void)rs.moveNext(), ++own) {
            QCOMPARE(rs.value(u"standard")->toLongLong(), 0);
            QCOMPARE(rs.value(u"SenderUrl")->toString(), QString());
        }
        QVERIFY(own >= 100);
        rs.close();

        // Each listed row, meaning one with both an address and a name, must meet the rules below.
        QVERIFY(rs.open(db, u"SELECT * FROM liste WHERE SenderUrl <> '' AND sendername <> ''"_s,
                        db::RecordsetKind::Snapshot));
        int listed = 0;
        int german = 0;
        bool four = false;
        static const QRegularExpression threeDigits(u"^[0-9]{3}$"_s);
        for (; !rs.isEof(); (void)rs.moveNext(), ++listed) {
            const QString name = rs.value(u"SenderName")->toString();
            for (const char16_t *field : {u"bewertung", u"Bitrate", u"Land", u"Genre", u"Favorit"})
                QVERIFY2(rs.value(QStringView(field))->isValid(), qPrintable(name));
            const QString url = rs.value(u"SenderUrl")->toString();
            QVERIFY2(url.startsWith(u"http://"_s) || url.startsWith(u"https://"_s), qPrintable(name));
            // Bitrate must be exactly three digits, such as 096, the stored form the list shows as
            // it is.
            QVERIFY2(threeDigits.match(rs.value(u"Bitrate")->toString()).hasMatch(), qPrintable(name));
            const QStringList genres = rs.value(u"Genre")->toString().split(u',');
            QVERIFY(genres.size() <= 4);
            for (const QString &g : genres)
                QVERIFY2(catalogue::genreNames().contains(g), qPrintable(name + u": "_s + g));
            const QString land = rs.value(u"Land")->toString();
            const QString sprache = rs.value(u"Sprache")->toString();
            // A question mark stands for an unknown country or language; any other value must be a
            // known code.
            QVERIFY2(land == u"?"_s || catalogue::countryCodes().contains(land), qPrintable(name));
            QVERIFY2(sprache == u"?"_s || catalogue::languageCodes().contains(sprache), qPrintable(name));
            QCOMPARE(rs.value(u"standard")->toLongLong(), 1);
            german += sprache == u"ger"_s;
            four |= rs.value(u"nr")->toLongLong() == 4;
        }
        QVERIFY(listed >= 150);
        // More than half of the listed rows must have Sprache ger, and station 4 must be among the
        // listed rows.
        QVERIFY(german * 2 > listed);
        QVERIFY(four);
    }
};

QTEST_MAIN(TestDbStationList)
#include "tst_dbstationlist.moc"
