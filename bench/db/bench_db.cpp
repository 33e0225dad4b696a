// Prints the figures of the catalogue on 30,000 stations: the full reload
// (query and fill), the selection of the current station, one station read
// and one station-row write. Targets: reload < 30 ms, write < 1 ms, read
// < 0.5 ms.
//
// Usage: bench_db [catalogue path to make and keep]

#include "bench/db/benchmedian.h"
#include "platform/db/catalogueschema.h"
#include "platform/db/database.h"
#include "engine/database.h"
#include "player/stationlist.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;
using namespace tonvista;
using tonvista::bench::medianMs;

namespace {

constexpr int Stations = 30000;

bool makeCatalogue(const QString &path)
{
    QString error;
    if (!db::createCatalogueFile(path, &error))
        return false;
    db::Database database;
    if (!database.open(path, db::Sharing::Exclusive, db::Access::Writable) || !database.execute(u"BEGIN"_s))
        return false;
    static const char16_t *const words[] = {u"Radio", u"Welle", u"Ö", u"Klassik", u"Süd", u"FM", u"Äther", u"Hits"};
    for (int i = 0; i < Stations; ++i) {
        const int nr = i - 15000 + (i >= 15000 ? 1 : 0); // the whole 16-bit range but 0
        const QString name = u"%1 %2 %3"_s.arg(QString::fromUtf16(words[(i * 7) % 8]),
                                               QString::fromUtf16(words[(i * 3) % 8])).arg((i * 7919) % 30011);
        if (!database.execute(u"INSERT INTO liste (nr, SenderName, SenderUrl, Genre, Bitrate, Land, Ort, Sprache,"
                              u" beschreibung, standard, Counter, bewertung, zuletzt, Favorit, Absenkung, SenderLink,"
                              u" SenderBild) VALUES (?, ?, ?, 'Pop,Rock', '128', 'GER', 'Köln', 'ger', '', 1, 0, ?,"
                              u" '', 0, 50, '?', '')"_s,
                              {nr, name, u"http://127.0.0.1/%1"_s.arg(i), i % 6}))
            return false;
    }
    if (!database.execute(u"INSERT INTO einstellungen (Revision) VALUES ('0')"_s) || !database.execute(u"COMMIT"_s))
        return false;
    return database.close();
}


} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // An argument names a place for the catalogue, kept for a look at it.
    QTemporaryDir dir;
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath(u"list.tvl"_s);
    if (!makeCatalogue(path)) {
        std::fprintf(stderr, "cannot make the catalogue\n");
        return 1;
    }
    setDatabasePath(path);

    QTreeView view;
    view.resize(393, 137);
    attachStationList(&view, [](const QString &) {});
    view.show();
    QCoreApplication::processEvents();

    bool ok = true;
    const double reload = medianMs(15, [&] { ok = ReloadStationList() && ok; });
    const int rows = stationList()->model()->rowCount();
    CurrentStation.nr = 14999; // near the end of the search
    const double select = medianMs(51, [] { SelectCurrentStationInList(); });
    const double read = medianMs(201, [] { ReadStationRecord(1234); });
    int counter = 0;
    const double write = medianMs(201, [&] {
        ok = writeStationFields(1234, {{u"Counter"_s, ++counter}, {u"zuletzt"_s, GetTimestampText()}}) && ok;
    });
    // The catalogue update keeps its action open and stores row after row.
    double heldWrite = 0;
    {
        DatabaseAction action(DatabaseWay::Write);
        ok = action.open() && ok;
        heldWrite = medianMs(1001, [&] {
            ok = action.openRecordset(QString::fromUtf16(StationRowQuery), {1234}) && action.recordset().edit()
                 && action.recordset().setValue(u"Counter"_s, ++counter) && action.recordset().update() && ok;
            action.closeRecordset();
        });
        ok = action.close() && ok;
    }
    // The catalogue update rewrites the listed fields of the rows its file
    // names, name and address among them, so the list's index moves too.
    double updateWrite = 0;
    {
        DatabaseAction action(DatabaseWay::Write);
        ok = action.open() && ok;
        int line = 0;
        updateWrite = medianMs(1001, [&] {
            ++line;
            const int nr = (line * 4099) % 30000 - 15000; // all over the name order
            db::Recordset &rs = action.recordset();
            ok = action.openRecordset(QString::fromUtf16(StationRowQuery), {nr}) && rs.edit()
                 && rs.setValue(u"SenderName"_s, u"Neu %1 Welle"_s.arg((line * 7919) % 30011))
                 && rs.setValue(u"SenderUrl"_s, u"http://127.0.0.1/neu/%1"_s.arg(line))
                 && rs.setValue(u"Genre"_s, u"Pop"_s) && rs.setValue(u"Bitrate"_s, u"096"_s)
                 && rs.setValue(u"Land"_s, u"AUT"_s) && rs.setValue(u"Ort"_s, u"Wien"_s)
                 && rs.setValue(u"Sprache"_s, u"ger"_s) && rs.setValue(u"SenderLink"_s, u"?"_s)
                 && rs.setValue(u"SenderBild"_s, QString()) && rs.setValue(u"standard"_s, true) && rs.update()
                 && ok;
            action.closeRecordset();
        });
        ok = action.close() && ok;
    }
    // What the user waits for after a reload: the view laid out and painted.
    const double paint = medianMs(15, [&] {
        view.scrollToBottom();
        view.viewport()->repaint();
    });

    std::printf("stations listed              %d\n", rows);
    std::printf("ReloadStationList            %8.3f ms  (target < 30 ms)\n", reload);
    std::printf("SelectCurrentStationInList   %8.3f ms\n", select);
    std::printf("ReadStationRecord            %8.3f ms  (target < 0.5 ms)\n", read);
    std::printf("one station-row write        %8.3f ms  (target < 1 ms; a whole action: open, store, close)\n", write);
    std::printf("row write in a held action   %8.3f ms  (as the catalogue update stores its lines)\n", heldWrite);
    std::printf("catalogue-update row write   %8.3f ms  (a held action; name, address and more fields)\n",
                updateWrite);
    std::printf("scroll to end and repaint    %8.3f ms\n", paint);
    if (!ok || rows != Stations) {
        std::fprintf(stderr, "an operation failed\n");
        return 1;
    }
    return 0;
}
