#pragma once

// Small catalogue files for the tests: the real tables, a few rows.

#include "platform/db/catalogueschema.h"
#include "platform/db/database.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace fixture {

// A listed station row with every field set; overrides replace fields
// (an invalid QVariant stores Null).
inline QVariantMap station(int nr, const QString &name, const QVariantMap &overrides = {})
{
    QVariantMap row{{u"nr"_s, nr},
                    {u"SenderName"_s, name},
                    {u"SenderUrl"_s, u"http://127.0.0.1/stream%1"_s.arg(nr)},
                    {u"Genre"_s, u"Pop"_s},
                    {u"Bitrate"_s, u"128"_s},
                    {u"Land"_s, u"GER"_s},
                    {u"Ort"_s, u"Köln"_s},
                    {u"Sprache"_s, u"ger"_s},
                    {u"beschreibung"_s, u""_s},
                    {u"standard"_s, 1},
                    {u"Counter"_s, 0},
                    {u"bewertung"_s, 0},
                    {u"zuletzt"_s, u""_s},
                    {u"Favorit"_s, 0},
                    {u"Absenkung"_s, 50.0},
                    {u"SenderLink"_s, u"?"_s},
                    {u"SenderBild"_s, u""_s}};
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

inline bool insertRow(tonvista::db::Database &db, const QString &table, const QVariantMap &row)
{
    QStringList names;
    QStringList marks;
    QVariantList values;
    for (auto it = row.begin(); it != row.end(); ++it) {
        names.append(it.key());
        marks.append(u"?"_s);
        values.append(it.value());
    }
    return db.execute(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table, names.join(u','), marks.join(u',')), values);
}

// Makes path a catalogue with these liste rows and one settings row.
inline void makeCatalogue(const QString &path, const QList<QVariantMap> &rows)
{
    QString error;
    QVERIFY2(tonvista::db::createCatalogueFile(path, &error), qPrintable(error));
    tonvista::db::Database db;
    QVERIFY2(db.open(path, tonvista::db::Sharing::Exclusive, tonvista::db::Access::Writable),
             qPrintable(db.lastError()));
    for (const QVariantMap &row : rows)
        QVERIFY2(insertRow(db, u"liste"_s, row), qPrintable(db.lastError()));
    QVERIFY(insertRow(db, u"einstellungen"_s, {{u"Revision"_s, u"0"_s}, {u"Datum"_s, u""_s}}));
    QVERIFY(db.close());
}

} // namespace fixture
