// Prints the figures of catalogue updates from a file already in memory
// (the download left out), as the user runs them (progress text and window
// messages at every line, the list refilled at the end), on 30,000 and on
// 65,000 stations (the 16-bit station numbers from -32768 on): the whole
// update, the time per line, and the longest pause of the window thread
// meanwhile against a reload of the same list in the same run; then a
// typical update whose lines mostly name their rows as they stand. Beside
// them, for 30,000, the plain floor of the same row writes in one
// transaction, with the list's indexes kept and with them dropped before
// and made after, as the update does when most of its lines change rows.
// Targets: pause / reload <= 1.2 at both sizes, time per line at 65,000 <=
// 1.2 x at 30,000.
//
// Usage: bench_catalogueupdate [folder to keep the catalogues in]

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

// The rows of a catalogue: count stations numbered from first on.
struct Stock
{
    int first = 1;
    int count = 30000;
    [[nodiscard]] int last() const { return first + count - 1; }
};

bool makeCatalogue(const QString &path, Stock stock)
{
    QFile::remove(path);
    QString error;
    if (!db::createCatalogueFile(path, &error))
        return false;
    db::Database database;
    if (!database.open(path, db::Sharing::Exclusive, db::Access::Writable) || !database.execute(u"BEGIN"_s))
        return false;
    for (int nr = stock.first; nr <= stock.last(); ++nr) {
        if (!database.execute(u"INSERT INTO liste (nr, SenderName, SenderUrl, Genre, Bitrate, Land, Ort, Sprache,"
                              u" beschreibung, standard, Counter, bewertung, zuletzt, Favorit, Absenkung, SenderLink,"
                              u" SenderBild) VALUES (?, ?, ?, 'Pop', '128', 'GER', 'K\u00f6ln', 'ger', '', 1, 0, 0,"
                              u" '', 0, 50, '?', '')"_s,
                              {nr, u"Alt %1"_s.arg((qint64(nr) * 7919) % 65011), u"http://127.0.0.1/alt/%1"_s.arg(nr)}))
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
QString updateText(Stock stock, const QString &revision, int changedEvery = 1)
{
    const QString sep = u"\u00b2"_s;
    QString text = revision + sep + u"01.01.2026\n"_s;
    for (int nr = stock.first; nr <= stock.last(); ++nr) {
        const int name = nr % changedEvery == 0 && changedEvery > 1 ? nr : int((qint64(nr) * 4099) % 65011);
        text += QStringList{QString::number(nr), u"Neu S\u00fcd %1 Welle"_s.arg(name),
                            u"http://127.0.0.1/neu/%1"_s.arg(nr), u"Jazz,Pop"_s, u"AUT"_s, u"Wien"_s, u"ger"_s,
                            u"96"_s, u"http://sender.example/"_s, u"http://sender.example/%1.png"_s.arg(nr)}
                    .join(sep)
                + u'\n';
    }
    return text + u"end\n"_s;
}

// The same row writes, prepared once, in one transaction, nothing else;
// withRebuild: with the list's indexes dropped before them and made anew
// after them in that transaction, as the update does when most of its lines
// change their rows.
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
        || !database.execute(u"BEGIN"_s) || (withRebuild && !db::catalogue_form::dropListIndexes(database, {})))
        return -1;
    for (qsizetype i = 1; i <= file.lineCount(); ++i) {
        const auto line = file.stationLine(i);
        if (!line || row.run(int(line->nr), {line->SenderName, line->SenderUrl, line->Genre, line->Land, line->Ort,
                                             line->Sprache, line->Bitrate, line->SenderLink, line->SenderBild, true})
                         != 1)
            return -1;
    }
    const bool ok = (!withRebuild || db::catalogue_form::createListIndexes(database)) && database.execute(u"COMMIT"_s);
    row.close();
    database.close();
    return ok ? double(t.nsecsElapsed()) / 1e6 : -1;
}

double medianReloadMs()
{
    std::vector<double> reloads;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        if (!ReloadStationList())
            return -1;
        reloads.push_back(double(t.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents();
    }
    std::sort(reloads.begin(), reloads.end());
    return reloads[reloads.size() / 2];
}

// The window thread's pauses: the gaps between two passes through the
// window messages.
class PauseWatch final
{
public:
    PauseWatch()
    {
        m_watch.setTimerType(Qt::PreciseTimer);
        m_watch.setInterval(0);
        QObject::connect(&m_watch, &QTimer::timeout, [this] {
            m_longestNs = std::max(m_longestNs, m_sincePass.nsecsElapsed());
            m_sincePass.restart();
            ++m_passes;
        });
    }
    void start()
    {
        m_longestNs = 0;
        m_passes = 0;
        m_sincePass.start();
        m_watch.start();
    }
    void stop() { m_watch.stop(); }
    [[nodiscard]] double longestMs() const { return double(m_longestNs) / 1e6; }
    [[nodiscard]] qint64 passes() const { return m_passes; }

private:
    QTimer m_watch;
    QElapsedTimer m_sincePass;
    qint64 m_longestNs = 0;
    qint64 m_passes = 0;
};

struct Run
{
    double totalMs = 0;
    double longestPauseMs = 0;
    qint64 passes = 0;
};

std::optional<Run> runUpdate(QWidget &mainWindow, PauseWatch &watch, const QString &update, const QString &stored)
{
    QElapsedTimer total;
    total.start();
    watch.start();
    const UpdateOutcome outcome = UpdateStationListFromText(&mainWindow, update, stored);
    watch.stop();
    const double totalMs = double(total.nsecsElapsed()) / 1e6;
    if (frmStatus *popup = frmStatus::loaded())
        popup->close();
    if (outcome != UpdateOutcome::Updated)
        return std::nullopt;
    return Run{totalMs, watch.longestMs(), watch.passes()};
}

struct SizeFigures
{
    Stock stock;
    double reloadMs = 0;      // the old list, before the update
    double reloadAfterMs = 0; // the updated list
    Run all;
    Run some;
    [[nodiscard]] double msPerLine() const { return all.totalMs / stock.count; }
};

std::optional<SizeFigures> measure(QWidget &mainWindow, const QString &path, Stock stock)
{
    if (!makeCatalogue(path, stock) || !ReloadStationList())
        return std::nullopt;
    QCoreApplication::processEvents();
    SizeFigures figures;
    figures.stock = stock;
    // The peer of the pauses: the list's full reload, the median of five.
    // The update ends with such a reload on the window thread.
    figures.reloadMs = medianReloadMs();
    PauseWatch watch;
    const std::optional<Run> all = runUpdate(mainWindow, watch, updateText(stock, u"2"_s), u"0"_s);
    if (!all)
        return std::nullopt;
    figures.all = *all;
    figures.reloadAfterMs = medianReloadMs();
    const std::optional<Run> some = runUpdate(mainWindow, watch, updateText(stock, u"3"_s, 100), u"2"_s);
    if (!some || figures.reloadMs < 0 || figures.reloadAfterMs < 0)
        return std::nullopt;
    figures.some = *some;
    return figures;
}

void print(const SizeFigures &f)
{
    std::printf("%d stations (%d to %d), every line changes its row:\n", f.stock.count, f.stock.first, f.stock.last());
    std::printf("  catalogue update           %8.1f ms  (%.1f us per line)\n", f.all.totalMs, f.msPerLine() * 1000);
    std::printf("  longest window-thread pause%8.1f ms  (%lld passes)\n", f.all.longestPauseMs, f.all.passes);
    std::printf("  list reload                %8.1f ms  (median of 5, before the update; %.1f ms after it)\n",
                f.reloadMs, f.reloadAfterMs);
    std::printf("  pause / reload             %8.2f  (target <= 1.20)\n", f.all.longestPauseMs / f.reloadMs);
    std::printf("one line in 100 changes its row:\n");
    std::printf("  catalogue update           %8.1f ms\n", f.some.totalMs);
    std::printf("  longest window-thread pause%8.1f ms  (%lld passes)\n", f.some.longestPauseMs, f.some.passes);
    std::printf("  pause / reload             %8.2f  (target <= 1.20)\n", f.some.longestPauseMs / f.reloadAfterMs);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.path();
    setDatabasePath(folder + u"/list.tvl"_s);
    shell::setMessageHandler([](const shell::MessageRequest &) { return shell::MessageResult::Ok; });

    QWidget mainWindow;
    mainWindow.setObjectName(u"frmNetRadio"_s);
    mainWindow.resize(762, 665);
    auto *view = new QTreeView(&mainWindow);
    view->setGeometry(184, 432, 393, 137);
    attachStationList(view, [](const QString &) {});
    mainWindow.show();

    const Stock small{1, 30000};
    const Stock large{-32768, 65000};
    const std::optional<SizeFigures> at30 = measure(mainWindow, databasePath(), small);
    const std::optional<SizeFigures> at65 = at30 ? measure(mainWindow, databasePath(), large) : std::nullopt;
    if (!at30 || !at65) {
        std::fprintf(stderr, "the update failed\n");
        return 1;
    }

    const QString floorPath = folder + u"/floor.tvl"_s;
    const auto file = CatalogueUpdateFile::read(updateText(small, u"2"_s));
    const double floor = file && makeCatalogue(floorPath, small) ? floorMs(floorPath, *file, false) : -1;
    const double rebuiltFloor = file && makeCatalogue(floorPath, small) ? floorMs(floorPath, *file, true) : -1;
    if (floor < 0 || rebuiltFloor < 0) {
        std::fprintf(stderr, "the floor failed\n");
        return 1;
    }

    print(*at30);
    print(*at65);
    std::printf("time per line, 65,000 / 30,000 %6.2f  (target <= 1.20)\n", at65->msPerLine() / at30->msPerLine());
    std::printf("30,000 stations, plain SQLite floor %8.1f ms  (the same updates in one transaction)\n", floor);
    std::printf("  update / floor             %8.2f\n", at30->all.totalMs / floor);
    std::printf("  floor, indexes made anew   %8.1f ms  (dropped before the writes, made after, one transaction)\n",
                rebuiltFloor);
    std::printf("  update / that floor        %8.2f\n", at30->all.totalMs / rebuiltFloor);
    return 0;
}
