// The station record: reading a row into CurrentStation with its defaults,
// Null and conversion handling, the busy rule of the shared pair, the write
// way, and the two time stamp texts.

#include "catalogueFixture.h"
#include "engine/database.h"

#include <QFile>

using namespace tonvista;

// Tests the engine's station record functions against a catalogue made for each test.
// makeCatalogue writes the rows and hands the file to setDatabasePath. ReadStationRecord then
// fills the global CurrentStation, and writeStationFields writes through the shared pair, while
// the timestamp and bitrate helpers are also checked on their own. setAllFieldsToNonDefaults fills
// CurrentStation with x and 9 values first, so each test can tell a field the read set from one it
// left alone. Many tests end by checking that isSharedPairHeld is false, so no read or write
// leaves the pair held.
class TestDbStation : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Each call replaces list.tvl in the shared temporary directory and makes it the file the
    // engine opens.
    void makeCatalogue(const QList<QVariantMap> &rows)
    {
        const QString path = m_dir.filePath(u"list.tvl"_s);
        QFile::remove(path);
        fixture::makeCatalogue(path, rows);
        setDatabasePath(path);
    }

    // Every field differs from its default. nr 99 is a number no catalogue here holds.
    static void setAllFieldsToNonDefaults()
    {
        StationRecord s;
        s.nr = 99;
        s.SenderName = s.SenderUrl = s.Genre = s.Bitrate = s.Land = s.Ort = s.Sprache = u"x"_s;
        s.beschreibung = s.zuletzt = s.SenderLink = s.SenderBild = s.extra1 = s.Extra5 = u"x"_s;
        s.standard = false;
        s.Counter = 9;
        s.bewertung = 9;
        s.Favorit = true;
        s.Absenkung = 9;
        CurrentStation = s;
    }

    // A read that finds no usable row resets the record to these values but leaves nr as it was,
    // which is why callers pass 99.
    static void verifyDefaultsKeeping(qint16 nr)
    {
        const StationRecord &s = CurrentStation;
        QCOMPARE(s.nr, nr);
        for (const QString *text : {&s.SenderName, &s.SenderUrl, &s.Genre, &s.Bitrate, &s.Land, &s.Ort, &s.Sprache,
                                    &s.beschreibung, &s.zuletzt, &s.SenderLink, &s.SenderBild, &s.extra1, &s.Extra5})
            QCOMPARE(*text, QString());
        QCOMPARE(s.standard, true);
        QCOMPARE(s.Counter, 0);
        QCOMPARE(s.bewertung, 0);
        QCOMPARE(s.Favorit, false);
        QCOMPARE(s.Absenkung, 50.0f);
    }

private Q_SLOTS:
    void readsListedRow()
    {
        makeCatalogue({fixture::station(12, u"Radio Zwölf"_s,
                                        {{u"Bitrate"_s, u"096"_s}, {u"standard"_s, 0}, {u"Counter"_s, 17},
                                         {u"bewertung"_s, 3}, {u"zuletzt"_s, u"2024.03.05 07:04:09"_s},
                                         {u"Favorit"_s, 1}, {u"Absenkung"_s, 62.5}, {u"extra1"_s, u"e1"_s},
                                         {u"Extra5"_s, u"e5"_s}})});
        setAllFieldsToNonDefaults();
        // The read must overwrite every field set by setAllFieldsToNonDefaults, including the ones
        // the overrides do not mention.
        ReadStationRecord(12);
        const StationRecord &s = CurrentStation;
        QCOMPARE(s.nr, qint16(12));
        QCOMPARE(s.SenderName, u"Radio Zwölf"_s);
        // SenderUrl and Ort are values the fixture gives station 12 by itself, since the overrides
        // do not touch them.
        QCOMPARE(s.SenderUrl, u"http://127.0.0.1/stream12"_s);
        // A stored 096 reads as 96, the same rule bitrateDisplay checks through bitrateForDisplay.
        QCOMPARE(s.Bitrate, u"96"_s);
        QCOMPARE(s.Ort, u"Köln"_s);
        QCOMPARE(s.standard, false);
        QCOMPARE(s.Counter, 17);
        QCOMPARE(s.bewertung, 3);
        QCOMPARE(s.zuletzt, u"2024.03.05 07:04:09"_s);
        QCOMPARE(s.Favorit, true);
        QCOMPARE(s.Absenkung, 62.5f);
        QCOMPARE(s.extra1, u"e1"_s);
        QCOMPARE(s.Extra5, u"e5"_s);
        QCOMPARE(s.SenderBild, QString());
        QVERIFY(!isSharedPairHeld());
    }

    void rowsThatGiveDefaults_data()
    {
        QTest::addColumn<QVariantMap>("overrides");
        // Each row leads to the reset. With the nr override 13, nr 8001 is not found. An own slot
        // with standard 0 and an empty address counts as empty, and so does a Null address.
        QTest::newRow("no such row") << QVariantMap{{u"nr"_s, 13}};
        QTest::newRow("free own slot, empty url") << QVariantMap{{u"nr"_s, 8001}, {u"SenderUrl"_s, u""_s}, {u"standard"_s, 0}};
        QTest::newRow("Null url") << QVariantMap{{u"SenderUrl"_s, QVariant()}};
    }

    void rowsThatGiveDefaults()
    {
        QFETCH(QVariantMap, overrides);
        QVariantMap row = fixture::station(8001, u"Slot"_s, overrides);
        // station() takes the number from its first argument, so this line is what lets an nr
        // override move the row away from 8001.
        row[u"nr"_s] = overrides.value(u"nr"_s, 8001);
        makeCatalogue({row});
        setAllFieldsToNonDefaults();
        ReadStationRecord(8001);
        verifyDefaultsKeeping(99);
    }

    void nullAndWrongKindsKeepDefaults()
    {
        // Each field holds Null or a value of the wrong kind. The read keeps defaults for those
        // fields but still fills the rest.
        makeCatalogue({fixture::station(5, u"Fünf"_s,
                                        {{u"beschreibung"_s, QVariant()}, {u"zuletzt"_s, QVariant()},
                                         {u"Absenkung"_s, u"viele"_s}, {u"Counter"_s, QVariant()},
                                         {u"bewertung"_s, 2.5}, {u"Favorit"_s, QVariant()},
                                         {u"Genre"_s, QByteArray("\x01\x02")}, {u"Ort"_s, 42}})});
        setAllFieldsToNonDefaults();
        ReadStationRecord(5);
        const StationRecord &s = CurrentStation;
        QCOMPARE(s.nr, qint16(5));
        QCOMPARE(s.SenderName, u"Fünf"_s);
        QCOMPARE(s.beschreibung, QString());
        QCOMPARE(s.zuletzt, QString());
        QCOMPARE(s.Absenkung, 50.0f); // text that holds no number
        QCOMPARE(s.Counter, 0);
        QCOMPARE(s.bewertung, 2);     // a real rounds, halves to even
        QCOMPARE(s.Favorit, false);
        QCOMPARE(s.Genre, QString()); // a blob is no text
        QCOMPARE(s.Ort, u"42"_s);     // a number reads as its text
        QCOMPARE(s.Land, u"GER"_s);   // the fields after a failed one are read
    }

    void bitrateDisplay_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("two digits") << u"096"_s << u"96"_s;
        QTest::newRow("three digits") << u"128"_s << u"128"_s;
        QTest::newRow("zero") << u"0"_s << u"0"_s;
        QTest::newRow("empty") << u""_s << u""_s;
        // Leading zeros are dropped, but a lone zero stays 0 and an empty text stays empty.
        QTest::newRow("leading zeros") << u"0064"_s << u"64"_s;
    }

    void bitrateDisplay()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(bitrateForDisplay(stored), shown);
        makeCatalogue({fixture::station(7, u"Sieben"_s, {{u"Bitrate"_s, stored}})});
        // The read applies the same display rule to the stored bitrate.
        ReadStationRecord(7);
        QCOMPARE(CurrentStation.Bitrate, shown);
    }

    void readFailsWhileAnotherActionHoldsThePair()
    {
        makeCatalogue({fixture::station(1, u"Eins"_s), fixture::station(2, u"Zwei"_s)});
        // The catalogue update holds the pair for writing across messages.
        DatabaseAction update(DatabaseWay::Write);
        QVERIFY(update.open());
        // A recordset for row 1 opened through StationRowQuery keeps the update in the middle of
        // its action.
        QVERIFY(update.openRecordset(QString::fromUtf16(StationRowQuery), {1}));
        // The current station stays as it was, not the defaults.
        setAllFieldsToNonDefaults();
        // The read finds the pair held and returns without touching CurrentStation, unlike the
        // reset in rowsThatGiveDefaults.
        ReadStationRecord(2);
        QCOMPARE(CurrentStation.nr, qint16(99));
        QCOMPARE(CurrentStation.SenderName, u"x"_s);
        QCOMPARE(CurrentStation.Favorit, true);
        QCOMPARE(CurrentStation.Absenkung, 9.0f);
        // A write and a second DatabaseAction are both refused while the update holds the pair.
        QVERIFY(!writeStationFields(2, {{u"Favorit"_s, true}}));
        DatabaseAction other(DatabaseWay::Read);
        QVERIFY(!other.open());
        // Closing the refused action must not release the update's hold, as the following lines
        // show.
        other.close();
        // The update's objects are untouched and go on working.
        QVERIFY(SharedDatabase().isOpen());
        QVERIFY(update.recordset().edit());
        QVERIFY(update.recordset().setValue(u"SenderName", u"Eins neu"_s));
        QVERIFY(update.recordset().update());
        QVERIFY(update.close());
        // Closing the update releases the pair, so the next read succeeds and sees the new name.
        QVERIFY(!isSharedPairHeld());
        ReadStationRecord(1);
        QCOMPARE(CurrentStation.SenderName, u"Eins neu"_s);
    }

    void readFailsWhileAnotherConnectionHoldsTheFile()
    {
        makeCatalogue({fixture::station(1, u"Eins"_s)});
        db::Database outside;
        // An outside connection holding the file Shared and writable makes the engine's own open
        // fail. Here, unlike a held pair, the read resets CurrentStation while keeping nr 99.
        QVERIFY(outside.open(databasePath(), db::Sharing::Shared, db::Access::Writable));
        setAllFieldsToNonDefaults();
        ReadStationRecord(1);
        verifyDefaultsKeeping(99);
        QVERIFY(!isSharedPairHeld());
        QVERIFY(outside.close());
        ReadStationRecord(1);
        QCOMPARE(CurrentStation.SenderName, u"Eins"_s);
    }

    void writeWayStoresFields()
    {
        makeCatalogue({fixture::station(3, u"Drei"_s)});
        QVERIFY(writeStationFields(3, {{u"Counter"_s, 4}, {u"zuletzt"_s, u"2025.01.01 00:00:01"_s}}));
        // Each refused write returns false and leaves the pair free; the read below shows none of
        // them changed the row.
        QVERIFY(!writeStationFields(4, {{u"Counter"_s, 4}}));           // no such row
        QVERIFY(!writeStationFields(3, {{u"nosuchfield"_s, 4}}));       // no such field
        QVERIFY(!writeStationFields(3, {{u"Favorit"_s, u"vielleicht"_s}})); // refused value
        QVERIFY(!isSharedPairHeld());
        ReadStationRecord(3);
        QCOMPARE(CurrentStation.Counter, 4);
        QCOMPARE(CurrentStation.zuletzt, u"2025.01.01 00:00:01"_s);
        QCOMPARE(CurrentStation.Favorit, false);
        // With the path set to a missing file, the write fails and the pair is still released.
        setDatabasePath(m_dir.filePath(u"missing.tvl"_s));
        QVERIFY(!writeStationFields(3, {{u"Counter"_s, 5}}));
        QVERIFY(!isSharedPairHeld());
    }

    void timestampTexts_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("stored");
        QTest::newRow("morning") << QDateTime(QDate(2024, 3, 5), QTime(7, 4, 9)) << u"2024.03.05 07:04:09"_s;
        QTest::newRow("after midnight") << QDateTime(QDate(2025, 1, 1), QTime(0, 0, 1)) << u"2025.01.01 00:00:01"_s;
        QTest::newRow("evening") << QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)) << u"2023.12.31 23:59:59"_s;
    }

    void timestampTexts()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, stored);
        QCOMPARE(GetTimestampText(time), stored);
        // Stored texts sort as text in the order of time.
        QVERIFY(GetTimestampText(time) < GetTimestampText(time.addSecs(1)));
    }

    void formatLastPlayed_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // The stored form, year first, is shown with the day first. The short rows fix the output
        // for texts that lack the full form, so any change to how the text is cut shows up here.
        QTest::newRow("full") << u"2024.03.05 07:04:09"_s << u"05.03.2024 07:04:09"_s;
        QTest::newRow("never played") << u""_s << u".. "_s;
        QTest::newRow("date only") << u"2024.03.05"_s << u"05.03.2024 24.03.05"_s;
        QTest::newRow("short") << u"2024"_s << u"..2024 2024"_s;
    }

    void formatLastPlayed()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(FormatLastPlayed(stored), shown);
    }
};

QTEST_GUILESS_MAIN(TestDbStation)
#include "tst_dbstation.moc"
