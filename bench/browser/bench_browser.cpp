// Prints the figures of the catalogue browser on 30,000 stations: for each
// pick of a filter, genre, country or order entry and for search keys, the
// time of the query with the list fill, beside the plain read of the same
// rows without the fill (the floor) and, for a result of the whole list,
// its ratio to ReloadStationList measured in the same run. Then the hover
// panel's fill. Medians of several runs, in ms.
//
// Targets: a result of up to 3,000 rows <= 10 ms (typing never lags), a
// whole-list result <= 1.2 x ReloadStationList, the panel's fill <= 0.1 ms.
//
// Usage: bench_browser [catalogue path to make and keep]

#include "bench/browser/benchcatalogue.h"
#include "bench/db/benchmedian.h"
#include "catalogue/listinteraction.h"
#include "catalogue/stationqueries.h"
#include "engine/database.h"
#include "player/stationlist.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;
using namespace tonvista;
using tonvista::bench::makeCatalogue;
using tonvista::bench::medianMs;
using tonvista::bench::readOnly;
using tonvista::bench::Stations;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath(u"list.tvl"_s);
    if (!makeCatalogue(path)) {
        std::fprintf(stderr, "cannot make the catalogue\n");
        return 1;
    }
    setDatabasePath(path);

    QWidget window;
    window.resize(762, 665);
    auto *view = new QTreeView(&window);
    view->setGeometry(184, 432, 393, 137);
    StationList *list = attachStationList(view, [](const QString &) {});
    window.show();
    QCoreApplication::processEvents();

    bool ok = true;
    const double reload = medianMs(9, [&] { ok = ReloadStationList() && ok; });
    std::printf("stations                            %d\n", Stations);
    std::printf("ReloadStationList                   %8.3f ms\n\n", reload);
    std::printf("%-30s %7s %10s %10s %8s\n", "pick or key", "rows", "floor ms", "pick ms", "target");

    const struct {
        const char *label;
        ListQuery query;
    } cases[] = {
        {"filter Favoriten", *filterQuery(u"Favoriten"_s)},
        {"filter Eigene Sender", *filterQuery(u"Eigene Sender"_s)},
        {"filter Bitrate > 191", *filterQuery(u"Bitrate > 191"_s)},
        {"filter Bitrate > 127", *filterQuery(u"Bitrate > 127"_s)},
        {"genre Punk Rock", genreQuery(u"Punk Rock"_s)},
        {"genre Rock", genreQuery(u"Rock"_s)},
        {"country AUT", countryQuery(u"AUT"_s)},
        {"country GER", countryQuery(u"GER"_s)},
        {"order Sendername", *sortQuery(u"Sendername"_s)},
        {"order Abspielhaeufigkeit", *sortQuery(u"Abspielh\u00e4ufigkeit"_s)},
        {"order Abspieldatum", *sortQuery(u"Abspieldatum"_s)},
        {"order Bewertung", *sortQuery(u"Bewertung"_s)},
        {"search \"nord\"", searchQuery(u"nord"_s)},
        {"search \"s\u00fcd 1\"", searchQuery(u"s\u00fcd 1"_s)},
        {"search \"graz\"", searchQuery(u"graz"_s)},
        {"search \"zzq\" (no row)", searchQuery(u"zzq"_s)},
        {"search \"r*k\" (wildcard)", searchQuery(u"r*k"_s)},
    };
    for (const auto &c : cases) {
        qsizetype rows = 0;
        const double floor = medianMs(9, [&] { rows = readOnly(c.query.sql, c.query.params); });
        const double pick = medianMs(9, [&] { ok = list->fillFrom(c.query.sql, c.query.params).complete && ok; });
        ok = ok && rows >= 0 && rows == list->model()->rowCount();
        char target[32];
        if (rows > 3000)
            std::snprintf(target, sizeof target, "%.2fx", pick / reload);
        else
            std::snprintf(target, sizeof target, "%s", pick <= 10.0 ? "ok" : "SLOW");
        std::printf("%-30s %7lld %10.3f %10.3f %8s\n", c.label, static_cast<long long>(rows), floor, pick, target);
    }

    // The hover panel, filled from the row under the mouse.
    QLabel name(&window), rate(&window), genre(&window), flag(&window), favourite(&window), comment(&window);
    QWidget panel(&window), shape(&window);
    ListInteractionControls controls;
    controls.window = &window;
    controls.listView1 = view;
    controls.fraToolTip = &panel;
    controls.shape1 = &shape;
    controls.lblSendername = &name;
    controls.lblBitrateX = &rate;
    controls.lblGenreX = &genre;
    controls.imgLandX = &flag;
    controls.imgFavoritX = &favourite;
    controls.lblBeschreibungX = &comment;
    ListInteraction interaction(controls, *list);
    ok = ReloadStationList() && ok;
    const QPoint first = view->visualRect(list->model()->index(0, StationListModel::NameColumn)).center();
    const QPoint second = view->visualRect(list->model()->index(1, StationListModel::NameColumn)).center();
    int move = 0;
    const double hover = medianMs(201, [&] { interaction.ListMouseMove(++move % 2 ? first : second); });
    std::printf("\nhover panel fill (another row)      %8.4f ms  (target <= 0.1 ms)\n", hover);
    if (!ok) {
        std::fprintf(stderr, "an operation failed\n");
        return 1;
    }
    return 0;
}
