// Time from process start to the main window's first paint.
//
// The bench starts itself again as the program would start (a fresh
// process with its own HOME), the child builds the main window exactly as
// the program does and reports when the window paints for the first time.
// The first run fills the caches and is dropped; the median of the rest is
// printed. Uses the display of the environment (offscreen when none).

#include "platform/shell/messagebox.h"
#include "player/frmnetradio.h"
#include "app/startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class FirstPaint final : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            std::fputs("painted\n", stdout);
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

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv);

    QCoreApplication app(argc, argv);
    constexpr int runs = 11;
    QTemporaryDir home;
    // Without a sound card the output is ALSA's null device, as in the tests.
    if (QFile asoundrc(home.path() + u"/.asoundrc"); asoundrc.open(QIODevice::WriteOnly))
        asoundrc.write("pcm.!default { type null }\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + u"/.config");
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    if (!env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        if (!p.waitForStarted() || !p.waitForReadyRead(20000)) {
            std::fprintf(stderr, "run %d: no first paint\n", i);
            return 1;
        }
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        p.waitForFinished(20000);
        if (i > 0) // the first run warms the caches
            times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("start to first paint: median %.1f ms, min %.1f ms, max %.1f ms (%zu warm runs, %s)\n",
                times[times.size() / 2], times.front(), times.back(), times.size(),
                env.contains(QStringLiteral("DISPLAY")) ? "X11" : "offscreen");
    return 0;
}
