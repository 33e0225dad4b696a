// Time from process start to the main window's first paint, and the share
// of it that the start-up's check of the catalogue file takes.
//
// The bench starts itself again as the program would start (a fresh
// process with its own HOME), the child builds the main window exactly as
// the program does and reports when the window paints for the first time.
// A second kind of child, as fresh, runs only the start-up's check of the
// same working catalogue (checkCatalogueFile, the file's pages read once)
// and reports its time: the check's cost with the cold memory and caches
// of a start, beside the time of the whole start. The two kinds alternate; the first run of each fills the
// caches and is dropped; medians of the rest are printed, on the clock and
// as the window thread's processor time, which the machine's load changes
// less. Uses the display of the environment (offscreen when none).
//
// Usage: bench_startup [--large-catalogue] [--long-name] [--runs N]
//
// With --large-catalogue the working catalogue is the browser benchmarks'
// generated one of 30,000 stations instead of the shipped one.
//
// With --long-name the bench starts the program instead from two working
// catalogues, alternately: the catalogue as it is, and the same with the
// name of the start's current station (number 4, first in the list) 8 MB
// long, as another tool or an update may write it; it prints both starts
// and their ratio.

#include "app/startup.h"
#include "bench/browser/benchcatalogue.h"
#include "platform/db/database.h"
#include "platform/shell/messagebox.h"
#include "platform/shell/shell.h"
#include "player/cataloguecheck.h"
#include "player/frmnetradio.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double threadCpuMs()
{
    timespec cpu {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    return double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6;
}

class FirstPaint final : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            std::printf("painted %.3f\n", threadCpuMs());
            std::fflush(stdout);
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
};

int child(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tonvista"));
    QApplication::setOrganizationName(QStringLiteral("Tonvista"));
    tonvista::shell::setMessageHandler([](const tonvista::shell::MessageRequest &r) {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        std::exit(2);
        return tonvista::shell::MessageResult::Ok;
    });
    tonvista::MainProgram program;
    if (program.InitMainWindow() == tonvista::MainProgram::Outcome::Quit)
        return 2;
    FirstPaint watcher;
    program.window().installEventFilter(&watcher);
    program.window().show();
    return QApplication::exec();
}

// The check alone in a fresh process: "checked <clock ms> <cpu ms>". What
// any first database action pays once (the engine's set-up, its code paged
// in) is paid before, as the start-up's list read would pay it anyway.
int checkChild(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString path = QString::fromLocal8Bit(argv[2]);
    {
        tonvista::db::Database database;
        if (!database.open(path, tonvista::db::Sharing::Shared, tonvista::db::Access::ReadOnly))
            return 2;
    }
    QElapsedTimer clock;
    const double cpu = threadCpuMs();
    clock.start();
    const tonvista::CatalogueCheck check = tonvista::checkCatalogueFile(path);
    std::printf("checked %.3f %.3f\n", double(clock.nsecsElapsed()) / 1e6, threadCpuMs() - cpu);
    return check.verdict == tonvista::CatalogueCheck::Verdict::Usable ? 0 : 2;
}

struct Figures {
    std::vector<double> times;
    [[nodiscard]] double median() const
    {
        std::vector<double> t = times;
        std::sort(t.begin(), t.end());
        return t[t.size() / 2];
    }
    void print(const char *what) const
    {
        std::vector<double> t = times;
        std::sort(t.begin(), t.end());
        std::printf("%-36s median %7.1f ms, min %7.1f ms, max %7.1f ms (%zu warm runs)\n", what, median(), t.front(),
                    t.back(), t.size());
    }
};

// One child; the numbers of its line after the given word, or none.
std::vector<double> runChild(const QProcessEnvironment &env, const QStringList &args, const QByteArray &word,
                             double *wallMs)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    p.start(QCoreApplication::applicationFilePath(), args);
    if (!p.waitForStarted() || !p.waitForReadyRead(20000))
        return {};
    *wallMs = double(clock.nsecsElapsed()) / 1e6;
    while (!p.canReadLine() && p.waitForReadyRead(20000)) {
    }
    const QList<QByteArray> fields = p.readLine().simplified().split(' ');
    p.waitForFinished(20000);
    std::vector<double> numbers;
    if (fields.value(0) == word)
        for (qsizetype i = 1; i < fields.size(); ++i)
            numbers.push_back(fields.at(i).toDouble());
    return numbers;
}

// The environment of a child whose HOME is home.
QProcessEnvironment childEnvironment(const QString &home)
{
    // Without a sound card the output is ALSA's null device, as in the tests.
    if (QFile asoundrc(home + u"/.asoundrc"); asoundrc.open(QIODevice::WriteOnly))
        asoundrc.write("pcm.!default { type null }\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + u"/.config");
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    if (!env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

QString workingCatalogue(const QString &home)
{
    return home + u"/Documents/Tonvista/list.tvl";
}

// The working catalogue of home: the generated one, or else the shipped
// one as the first start copies it.
bool makeWorkingCatalogue(const QString &home, bool large)
{
    const QString working = workingCatalogue(home);
    if (!QDir().mkpath(QFileInfo(working).path()))
        return false;
    if (large)
        return tonvista::bench::makeCatalogue(working);
    return QFile::copy(tonvista::shell::programFolder() + u"/listdefault.tvl", working)
           && QFile::setPermissions(working, QFile::ReadOwner | QFile::WriteOwner);
}

constexpr qint16 LongNameStation = 4; // the start's current station by default
constexpr qsizetype LongNameLength = 8 * 1024 * 1024;

// Station 4's name becomes 8 MB long; it sorts first.
bool writeLongName(const QString &path)
{
    QString name = QStringLiteral("0 Langer Name ");
    name += QString(LongNameLength - name.size(), u'x');
    tonvista::db::Database database;
    if (!database.open(path, tonvista::db::Sharing::Shared, tonvista::db::Access::Writable)
        || !database.execute(QStringLiteral("UPDATE liste SET SenderName = ? WHERE nr = ? AND SenderUrl <> ''"),
                             {name, LongNameStation}))
        return false;
    tonvista::db::Recordset rs;
    const bool written = rs.open(database, QStringLiteral("SELECT length(SenderName) FROM liste WHERE nr = ?"),
                                 tonvista::db::RecordsetKind::Snapshot, {LongNameStation})
                         && !rs.isEof() && rs.integerOf(0) == LongNameLength;
    rs.close();
    return database.close() && written;
}

// Starts alternately from a catalogue as it is and from the same with one
// 8 MB name.
int longNameRuns(bool large, int runs)
{
    QTemporaryDir plainHome;
    QTemporaryDir longHome;
    if (!makeWorkingCatalogue(plainHome.path(), large) || !makeWorkingCatalogue(longHome.path(), large)
        || !writeLongName(workingCatalogue(longHome.path()))) {
        std::fprintf(stderr, "cannot make the catalogues\n");
        return 1;
    }
    const QProcessEnvironment plainEnv = childEnvironment(plainHome.path());
    const QProcessEnvironment longEnv = childEnvironment(longHome.path());
    Figures plain, plainCpu, withLong, withLongCpu;
    for (int i = 0; i < runs; ++i) {
        for (const bool isLong : {false, true}) {
            double wall = -1;
            const std::vector<double> painted =
                runChild(isLong ? longEnv : plainEnv, {QStringLiteral("--child")}, "painted", &wall);
            if (painted.size() != 1) {
                std::fprintf(stderr, "run %d: no first paint%s\n", i, isLong ? " with the long name" : "");
                return 1;
            }
            if (i == 0) // the first runs warm the caches
                continue;
            (isLong ? withLong : plain).times.push_back(wall);
            (isLong ? withLongCpu : plainCpu).times.push_back(painted[0]);
        }
    }
    std::printf("catalogue: %s, %lld bytes; with the long name %lld bytes (%s)\n",
                large ? qPrintable(QString::number(tonvista::bench::Stations) + u" stations") : "the shipped one",
                QFileInfo(workingCatalogue(plainHome.path())).size(),
                QFileInfo(workingCatalogue(longHome.path())).size(),
                plainEnv.contains(QStringLiteral("DISPLAY")) ? "X11" : "offscreen");
    plain.print("start to first paint");
    plainCpu.print("  window thread cpu");
    withLong.print("the same with one 8 MB name");
    withLongCpu.print("  window thread cpu");
    std::printf("with the long name / without: %.2f (clock), %.2f (window thread cpu); target <= 1.20\n",
                withLong.median() / plain.median(), withLongCpu.median() / plainCpu.median());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], "--check") == 0)
        return checkChild(argc, argv);

    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const bool large = args.contains(u"--large-catalogue");
    const qsizetype runsAt = args.indexOf(u"--runs");
    // One more than asked: the first run of each kind is dropped.
    const int runs = (runsAt >= 0 ? std::max(1, args.value(runsAt + 1).toInt()) : 20) + 1;
    if (args.contains(u"--long-name"))
        return longNameRuns(large, runs);

    QTemporaryDir home;
    const QProcessEnvironment env = childEnvironment(home.path());

    // The first start copies the shipped catalogue here unless one is made.
    const QString working = workingCatalogue(home.path());
    if (large && !makeWorkingCatalogue(home.path(), true)) {
        std::fprintf(stderr, "cannot make the catalogue\n");
        return 1;
    }

    Figures start;
    Figures startCpu;
    Figures check;
    Figures checkCpu;
    for (int i = 0; i < runs; ++i) {
        double wall = -1;
        const std::vector<double> painted = runChild(env, {QStringLiteral("--child")}, "painted", &wall);
        if (painted.size() != 1) {
            std::fprintf(stderr, "run %d: no first paint\n", i);
            return 1;
        }
        double unused = 0;
        const std::vector<double> checked = runChild(env, {QStringLiteral("--check"), working}, "checked", &unused);
        if (checked.size() != 2) {
            std::fprintf(stderr, "run %d: the check did not run\n", i);
            return 1;
        }
        if (i == 0) // the first runs warm the caches
            continue;
        start.times.push_back(wall);
        startCpu.times.push_back(painted[0]);
        check.times.push_back(checked[0]);
        checkCpu.times.push_back(checked[1]);
    }
    std::printf("catalogue: %s, %lld bytes (%s)\n",
                large ? qPrintable(QString::number(tonvista::bench::Stations) + u" stations") : "the shipped one",
                QFileInfo(working).size(), env.contains(QStringLiteral("DISPLAY")) ? "X11" : "offscreen");
    start.print("start to first paint");
    startCpu.print("  window thread cpu");
    check.print("catalogue check in a fresh process");
    checkCpu.print("  cpu");
    std::printf("the check's share of the start: %.1f %% (clock), %.1f %% (window thread cpu)\n",
                check.median() / start.median() * 100, checkCpu.median() / startCpu.median() * 100);
    return 0;
}
