// What the browser stores without a window: the presets' slots in the
// settings row and the current station's favourite mark, on real files.

#include "catalogue/favouritemark.h"
#include "catalogue/presetsettings.h"
#include "engine/database.h"
#include "tests/db/catalogueFixture.h"

#include <QFile>

using namespace tonvista;

class tst_BrowserRows final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // A catalogue with stations 1 and 5 and a settings row of these fields.
    void makeCatalogue(const QVariantMap &settings)
    {
        const QString path = m_dir.filePath(u"list.tvl"_s);
        QFile::remove(path);
        fixture::makeCatalogue(path, {fixture::station(1, u"Eins"_s), fixture::station(5, u"Fünf"_s)});
        db::Database db;
        QVERIFY(db.open(path, db::Sharing::Exclusive, db::Access::Writable));
        for (auto it = settings.begin(); it != settings.end(); ++it)
            QVERIFY(db.execute(u"UPDATE einstellungen SET %1 = ?"_s.arg(it.key()), {it.value()}));
        QVERIFY(db.close());
        setDatabasePath(path);
    }

    static QVariant stored(const QString &table, const QString &field, const QString &where = {})
    {
        DatabaseAction action(DatabaseWay::Read);
        if (!action.open() || !action.openRecordset(u"SELECT %1 FROM %2 %3"_s.arg(field, table, where)))
            return u"<unreadable>"_s;
        return action.recordset().value(field).value_or(u"<none>"_s);
    }

private Q_SLOTS:
    void readsTheSlots()
    {
        makeCatalogue({{u"M1"_s, u"5"_s}, {u"M1name"_s, u"Fünf"_s}, {u"M2"_s, u""_s}, {u"M2name"_s, u"Old"_s},
                       {u"M3"_s, QVariant()}, {u"M3name"_s, u"Older"_s}, {u"M4"_s, 1}, {u"M4name"_s, QVariant()}});
        QList<PresetSlot> slots;
        QVERIFY(readPresetSlots(slots));
        QCOMPARE(slots, (QList<PresetSlot>{{u"5"_s, u"Fünf"_s}, {}, {}, {u"1"_s, QString()}, {}, {}}));
        QVERIFY(slots.at(1).isFree()); // a free slot's old name does not make it taken
        QVERIFY(!isSharedPairHeld());
    }

    void writesTheSlots()
    {
        makeCatalogue({{u"M6"_s, u"1"_s}, {u"M6name"_s, u"Eins"_s}});
        QVERIFY(writePresetSlot(2, 5, u"Fünf"_s));
        QVERIFY(!writePresetSlot(7, 5, u"Fünf"_s));
        QList<PresetSlot> slots;
        QVERIFY(readPresetSlots(slots));
        QCOMPARE(slots.at(1), (PresetSlot{u"5"_s, u"Fünf"_s}));
        QCOMPARE(slots.at(5), (PresetSlot{u"1"_s, u"Eins"_s}));

        // The editor's store: slots in order, a free one as two empty texts.
        QVERIFY(writePresetSlots({{u"5"_s, u"Fünf"_s}, {}}));
        QVERIFY(readPresetSlots(slots));
        QCOMPARE(slots.at(0), (PresetSlot{u"5"_s, u"Fünf"_s}));
        QVERIFY(slots.at(1).isFree());
        QCOMPARE(stored(u"einstellungen"_s, u"M2"_s), QVariant(u""_s)); // not Null
        QCOMPARE(slots.at(5), (PresetSlot{u"1"_s, u"Eins"_s}));         // beyond the given ones: kept
        QVERIFY(!writePresetSlots(QList<PresetSlot>(PresetCount + 1)));
    }

    void failuresStoreNothing()
    {
        makeCatalogue({{u"M1"_s, u"1"_s}, {u"M1name"_s, u"Eins"_s}});
        {
            // The catalogue update holds the pair.
            DatabaseAction update(DatabaseWay::Write);
            QVERIFY(update.open());
            QList<PresetSlot> slots;
            QVERIFY(!readPresetSlots(slots));
            QVERIFY(!writePresetSlot(1, 5, u"Fünf"_s));
            QVERIFY(!writePresetSlots({{u"5"_s, u"Fünf"_s}}));
            CurrentStation.nr = 5;
            CurrentStation.Favorit = false;
            QVERIFY(!storeFavourite(true));
            QCOMPARE(CurrentStation.Favorit, false);
        }
        QCOMPARE(stored(u"einstellungen"_s, u"M1"_s), QVariant(u"1"_s));
        QCOMPARE(stored(u"liste"_s, u"Favorit"_s, u"WHERE nr = 5"_s), QVariant(qlonglong(0)));

        // No settings row at all.
        {
            db::Database db;
            QVERIFY(db.open(databasePath(), db::Sharing::Exclusive, db::Access::Writable));
            QVERIFY(db.execute(u"DELETE FROM einstellungen"_s));
            QVERIFY(db.close());
        }
        QList<PresetSlot> slots;
        QVERIFY(!readPresetSlots(slots));
        QVERIFY(!writePresetSlot(1, 5, u"Fünf"_s));
    }

    void storesTheFavouriteMark()
    {
        makeCatalogue({});
        CurrentStation.nr = 5;
        CurrentStation.Favorit = false;
        QCOMPARE(storeFavourite(true), std::optional<QString>(u"Fünf"_s));
        QCOMPARE(CurrentStation.Favorit, true);
        QCOMPARE(stored(u"liste"_s, u"Favorit"_s, u"WHERE nr = 5"_s), QVariant(qlonglong(1)));
        QCOMPARE(storeFavourite(false), std::optional<QString>(u"Fünf"_s));
        QCOMPARE(CurrentStation.Favorit, false);
        QCOMPARE(stored(u"liste"_s, u"Favorit"_s, u"WHERE nr = 5"_s), QVariant(qlonglong(0)));

        // A number that names no row: neither the file nor the record changes.
        CurrentStation.nr = 6;
        QVERIFY(!storeFavourite(true));
        QCOMPARE(CurrentStation.Favorit, false);
        QVERIFY(!isSharedPairHeld());
    }
};

QTEST_GUILESS_MAIN(tst_BrowserRows)
#include "tst_browserrows.moc"
