// Prints the figures of a catalogue update of 30,000 station lines from a
// file already in memory (the download left out) into a catalogue whose
// rows 1 to 30000 exist: the whole update as the user runs it (progress
// text and window messages at every line, the list refilled at the end)
// and the longest pause of the window thread meanwhile, beside the plain
// floor of the same row updates in one transaction; then a typical update
// whose lines mostly name their rows as they stand. Targets: 1.5 s in all,
// no pause over 50 ms. A second floor drops the list's indexes before the
// writes and makes them after, as the update itself does when most of its
// lines change their rows.
//
// Usage: bench_catalogueupdate [catalogue path to make and keep]

#include "platform/db/catalogueschema.h"
#include "platform/db/database.h"
#include "platform/shell/messagebox.h"
#include "engine/database.h"
#include "player/frmstatus.h"
#include "player/stationlist.h"
#include "services/catalogueupdate.h"
#include "services/catalogueupdatefile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace tonvista;

namespace {

constexpr int Stations = 30000;

bool makeCatalogue(const QString &path)
{
    QFile::remove(path);
    QString error;
    if (!db::createCatalogueFile(path, &error))
        return false;
    db::Database database;
    if (!database.open(path, db::Sharing::Exclusive, db::Access::Writable) || !database.execute(u"BEGIN"_s))
        return false;
    for (int nr = 1; nr <= Stations; ++nr) {
        if (!database.execute(u"INSERT INTO liste (nr, SenderName, SenderUrl, Genre, Bitrate, Land, Ort, Sprache,"
                              u" beschreibung, standard, Counter, bewertung, zuletzt, Favorit, Absenkung, SenderLink,"
                              u" SenderBild) VALUES (?, ?, ?, 'Pop', '128', 'GER', 'K\u00f6ln', 'ger', '', 1, 0, 0,"
                              u" '', 0, 50, '?', '')"_s,
                              {nr, u"Alt %1"_s.arg((nr * 7919) % 30011), u"http://127.0.0.1/alt/%1"_s.arg(nr)}))
            return false;
    }
    if (!database.execute(u"INSERT INTO einstellungen (Revision, Datum) VALUES ('0', '')"_s)
        || !database.execute(u"COMMIT"_s))
        return false;
    return database.close();
}

// Every line renames its station, so the list's indexes move all over; with
// every line changed the update writes every row. changedEvery > 1 renames
// only every so many lines anew: a typical update, most of whose lines name
// their row as it stands.
QString updateText(const QString &revision, int changedEvery = 1)
{
    const QString sep = u"\u00b2"_s;
    QString text = revision + sep + u"01.01.2026\n"_s;
    for (int nr = 1; nr <= Stations; ++nr) {
        const int name = nr % changedEvery == 0 && changedEvery > 1 ? nr : (nr * 4099) % 30011;
        text += QStringList{QString::number(nr), u"Neu S\u00fcd %1 Welle"_s.arg(name),
                            u"http://127.0.0.1/neu/%1"_s.arg(nr), u"Jazz,Pop"_s, u"AUT"_s, u"Wien"_s, u"ger"_s,
                            u"96"_s, u"http://sender.example/"_s, u"http://sender.example/%1.png"_s.arg(nr)}
                    .join(sep)
                + u'\n';
    }
    return text + u"end\n"_s;
}

// The same row writes, prepared once, in one transaction, nothing else;
// withRebuild: with the list's indexes dropped before and made anew after,
// as the update does when most of its lines change their rows.
double floorMs(const QString &path, const CatalogueUpdateFile &file, bool withRebuild)
{
    db::Database database;
    db::RowUpdate row;
    QElapsedTimer t;
    t.start();
    if (!database.open(path, db::Sharing::Shared, db::Access::Writable)
        || !row.prepare(database, u"liste"_s, u"nr"_s,
                        {u"SenderName"_s, u"SenderUrl"_s, u"Genre"_s, u"Land"_s, u"Ort"_s, u"Sprache"_s,
                         u"Bitrate"_s, u"SenderLink"_s, u"SenderBild"_s, u"standard"_s})
        || (withRebuild && !db::catalogue_form::dropListIndexes(database, {})) || !database.execute(u"BEGIN"_s))
        return -1;
    for (qsizetype i = 1; i <= file.lineCount(); ++i) {
        const auto line = file.stationLine(i);
        if (!line || row.run(int(line->nr), {line->SenderName, line->SenderUrl, line->Genre, line->Land, line->Ort,
                                             line->Sprache, line->Bitrate, line->SenderLink, line->SenderBild, true})
                         != 1)
            return -1;
    }
    const bool ok = database.execute(u"COMMIT"_s) && (!withRebuild || db::catalogue_form::createListIndexes(database));
    row.close();
    database.close();
    return ok ? double(t.nsecsElapsed()) / 1e6 : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath(u"list.tvl"_s);
    const QString text = updateText(u"2"_s);
    const QString typical = updateText(u"3"_s, 100);
    const auto file = CatalogueUpdateFile::read(text);
    if (!file || !makeCatalogue(path)) {
        std::fprintf(stderr, "cannot make the catalogue\n");
        return 1;
    }
    setDatabasePath(path);
    shell::setMessageHandler([](const shell::MessageRequest &) { return shell::MessageResult::Ok; });

    QWidget mainWindow;
    mainWindow.setObjectName(u"frmNetRadio"_s);
    mainWindow.resize(762, 665);
    auto *view = new QTreeView(&mainWindow);
    view->setGeometry(184, 432, 393, 137);
    attachStationList(view, [](const QString &) {});
    mainWindow.show();
    if (!ReloadStationList())
        return 1;
    QCoreApplication::processEvents();

    // The peer of the pauses: the list's full reload, the median of five.
    // The update ends with such a reload on the window thread.
    std::vector<double> reloads;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        if (!ReloadStationList())
            return 1;
        reloads.push_back(double(t.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents();
    }
    std::sort(reloads.begin(), reloads.end());
    const double reloadMs = reloads[reloads.size() / 2];

    // The window thread's pauses: the gaps between two passes through the
    // window messages.
    QElapsedTimer sincePass;
    qint64 longestPauseNs = 0;
    qint64 passes = 0;
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        longestPauseNs = std::max(longestPauseNs, sincePass.nsecsElapsed());
        sincePass.restart();
        ++passes;
    });

    struct Run
    {
        double totalMs = 0;
        double longestPauseMs = 0;
        qint64 passes = 0;
    };
    const auto run = [&](const QString &update, const QString &stored) -> std::optional<Run> {
        longestPauseNs = 0;
        passes = 0;
        QElapsedTimer total;
        total.start();
        sincePass.start();
        watch.start();
        const UpdateOutcome outcome = UpdateStationListFromText(&mainWindow, update, stored);
        watch.stop();
        const double totalMs = double(total.nsecsElapsed()) / 1e6;
        if (frmStatus *popup = frmStatus::loaded())
            popup->close();
        if (outcome != UpdateOutcome::Updated)
            return std::nullopt;
        return Run{totalMs, double(longestPauseNs) / 1e6, passes};
    };
    const std::optional<Run> all = run(text, u"0"_s);
    const std::optional<Run> some = all ? run(typical, u"2"_s) : std::nullopt;
    if (!all || !some) {
        std::fprintf(stderr, "the update failed\n");
        return 1;
    }

    if (!makeCatalogue(path))
        return 1;
    const double floor = floorMs(path, *file, false);
    const double rebuiltFloor = makeCatalogue(path) ? floorMs(path, *file, true) : -1;
    if (floor < 0 || rebuiltFloor < 0) {
        std::fprintf(stderr, "the floor failed\n");
        return 1;
    }

    std::printf("station lines                %d\n", Stations);
    std::printf("every line changes its row:\n");
    std::printf("  catalogue update           %8.1f ms  (target <= 1500 ms; the lines stored off the window thread)\n",
                all->totalMs);
    std::printf("  longest window-thread pause%8.1f ms  (%lld passes)\n", all->longestPauseMs, all->passes);
    std::printf("  list reload (30,000)       %8.1f ms  (median of 5, the same run)\n", reloadMs);
    std::printf("  pause / reload             %8.2f  (target <= 1.20)\n", all->longestPauseMs / reloadMs);
    std::printf("  plain SQLite floor         %8.1f ms  (the same updates in one transaction)\n", floor);
    std::printf("  update / floor             %8.2f\n", all->totalMs / floor);
    std::printf("  floor, indexes made anew   %8.1f ms  (the same, the list's indexes dropped before, made after)\n",
                rebuiltFloor);
    std::printf("  update / that floor        %8.2f\n", all->totalMs / rebuiltFloor);
    std::printf("one line in 100 changes its row:\n");
    std::printf("  catalogue update           %8.1f ms\n", some->totalMs);
    std::printf("  longest window-thread pause%8.1f ms  (%lld passes)\n", some->longestPauseMs, some->passes);
    std::printf("  pause / reload             %8.2f  (target <= 1.20)\n", some->longestPauseMs / reloadMs);
    return 0;
}
