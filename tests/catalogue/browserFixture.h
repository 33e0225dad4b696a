#pragma once

// The running program's main window over a small working catalogue for the
// browser tests: favourites, own stations, bit rates "096", "127", "128",
// "160" and "192", genres that hold one another ("Rock", "Punk Rock", "Rock
// and Roll"), a Null name, city and comment, a station without a stream
// address, names with umlauts and quotes.

#include "platform/controls/sevtext.h"
#include "platform/shell/messagebox.h"
#include "engine/database.h"
#include "player/frmnetradio.h"
#include "app/startup.h"
#include "player/stationlist.h"
#include "tests/db/catalogueFixture.h"

#include <QDir>
#include <QStandardPaths>
#include <QTest>
#include <QTreeView>

#include <memory>

namespace browserfixture {

using namespace Qt::StringLiterals;

inline QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u"/Tonvista/"_s;
}

inline QString cataloguePath()
{
    return dataFolder() + u"list.tvl"_s;
}

// Station by station; the full list by name is 1, 2, 8, 4, 3, 5.
inline QList<QVariantMap> stations()
{
    using fixture::station;
    return {
        station(1, u"Ärger FM"_s, {{u"Genre"_s, u"Punk Rock"_s}, {u"Bitrate"_s, u"128"_s}, {u"Counter"_s, 5},
                                   {u"zuletzt"_s, u"2024.03.05 07:04:09"_s}, {u"bewertung"_s, 2}}),
        station(2, u"Bayern 3"_s, {{u"Genre"_s, u"Pop,Rock"_s}, {u"Bitrate"_s, u"192"_s}, {u"Ort"_s, u"München"_s},
                                   {u"beschreibung"_s, u"gut"_s}, {u"Favorit"_s, 1}, {u"Counter"_s, 40},
                                   {u"zuletzt"_s, u"2025.01.01 00:00:01"_s}, {u"bewertung"_s, 4}}),
        station(3, u"rock antenne"_s, {{u"Genre"_s, u"Rock"_s}, {u"Bitrate"_s, u"096"_s}, {u"Ort"_s, u"Ismaning"_s},
                                       {u"beschreibung"_s, QVariant()}}),
        station(4, u"Radio 'Eins'"_s, {{u"Genre"_s, u"Rock and Roll"_s}, {u"Bitrate"_s, u"127"_s}, {u"Land"_s, u"AUT"_s},
                                       {u"Ort"_s, u"Wien"_s}, {u"beschreibung"_s, u"Rock's best"_s}, {u"Favorit"_s, 1},
                                       {u"standard"_s, 0}, {u"Counter"_s, 12}, {u"zuletzt"_s, u"2024.12.24 18:00:00"_s},
                                       {u"bewertung"_s, 5}}),
        station(5, u"Zürich Jazz"_s, {{u"Genre"_s, u"Jazz"_s}, {u"Land"_s, u"SUI"_s}, {u"Ort"_s, QVariant()},
                                      {u"beschreibung"_s, u"Swing  und Blues"_s}, {u"Counter"_s, 3},
                                      {u"zuletzt"_s, u"2023.06.01 12:00:00"_s}, {u"bewertung"_s, 3}}),
        station(6, u""_s, {{u"SenderName"_s, QVariant()}, {u"Genre"_s, u"Folk"_s}, {u"Bitrate"_s, u"160"_s},
                           {u"Land"_s, u"?"_s}, {u"Ort"_s, u"Bonn"_s}, {u"beschreibung"_s, u"ohne Namen"_s},
                           {u"Favorit"_s, 1}, {u"standard"_s, 0}, {u"Counter"_s, 1}, {u"bewertung"_s, 1}}),
        station(7, u"Ohne Adresse"_s, {{u"SenderUrl"_s, u""_s}, {u"Genre"_s, u"Rock"_s}, {u"Favorit"_s, 1},
                                       {u"Counter"_s, 99}, {u"bewertung"_s, 5}}),
        station(8, u"Öko Welle"_s, {{u"Genre"_s, u"Klassik"_s}, {u"Land"_s, u"ITA"_s}, {u"Ort"_s, u"Triest"_s},
                                    {u"Counter"_s, 7}, {u"zuletzt"_s, QVariant()}, {u"bewertung"_s, 1}}),
        station(8001, u""_s, {{u"SenderUrl"_s, u""_s}, {u"standard"_s, 0}}),
    };
}

// Makes the working catalogue the program opens; then changes applies its
// statements to it.
inline void makeWorkingCatalogue(const QStringList &changes = {})
{
    QDir(dataFolder()).removeRecursively();
    QVERIFY(QDir().mkpath(dataFolder()));
    fixture::makeCatalogue(cataloguePath(), stations());
    tonvista::db::Database db;
    QVERIFY(db.open(cataloguePath(), tonvista::db::Sharing::Exclusive, tonvista::db::Access::Writable));
    for (const QString &sql : changes)
        QVERIFY2(db.execute(sql), qPrintable(db.lastError()));
    QVERIFY(db.close());
}

// The running program, its window shown and active.
inline std::unique_ptr<tonvista::MainProgram> startProgram()
{
    auto program = std::make_unique<tonvista::MainProgram>();
    if (program->InitMainWindow() != tonvista::MainProgram::Outcome::Running)
        return nullptr;
    program->window().show();
    program->window().activateWindow();
    if (!QTest::qWaitForWindowActive(&program->window()))
        return nullptr;
    return program;
}

// The station numbers of the list's rows, joined by ",".
inline QString listed()
{
    QStringList numbers;
    const tonvista::StationListModel *model = tonvista::stationList()->model();
    for (int r = 0; r < model->rowCount(); ++r)
        numbers.append(model->row(r).nr);
    return numbers.join(u',');
}

// The station number of the highlighted row, "" when none.
inline QString highlighted()
{
    const int row = tonvista::stationList()->selectedRow();
    return row < 0 ? QString() : tonvista::stationList()->model()->row(row).nr;
}

} // namespace browserfixture
