// Prints the time from a key in the search box to the station list's
// repaint, with the real program on the display the bench runs on, over
// 30,000 stations: the keys "g", "r", "a" and then BackSpace three times,
// each pressed and released through XTest; the repaint is the first damage
// of the list's place in the program's window (X Damage extension). Beside
// it, the same queries timed on the same file in the same run, between the
// rounds: the plain read ("read") and the read with the list fill as the
// program does it ("fill"); and the pixels of the window drawn after the
// key. Medians of the rounds, in ms.
//
// Target: key -> repaint <= read and fill + 20 ms.
//
// Usage: bash tools/xvfb-test.sh /tmp/tonvista-keys build/bin/bench_browser_keys [rounds [program]]
// (a fresh HOME on a private Xvfb; the catalogue is made in its documents
// folder, where the program finds its working copy).

#include "bench/browser/benchcatalogue.h"
#include "bench/live/desktop.h"
#include "catalogue/stationqueries.h"
#include "engine/database.h"
#include "player/stationlist.h"
#include "tests/support/fakeinput.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegion>
#include <QStandardPaths>
#include <QThread>
#include <QTreeView>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tonvista;
using Clock = std::chrono::steady_clock;

namespace {

struct Key {
    const char *label;
    QString keysym;
    QString text; // the search text after the key
};

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The query the program runs for a search text.
ListQuery queryFor(const QString &text)
{
    return text.size() >= 2 ? searchQuery(text) : fullListQuery();
}

// The program's visible main window: a child of the root (no window
// manager) named "Tonvista" whose _NET_WM_PID is the process.
Window findWindow(Display *d, qint64 pid, std::chrono::milliseconds timeout)
{
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    const auto until = Clock::now() + timeout;
    while (Clock::now() < until) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        Window found = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) {
            for (unsigned i = 0; i < n && !found; ++i) {
                XWindowAttributes a;
                if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable || a.width < 200)
                    continue;
                Atom type = 0;
                int format = 0;
                unsigned long items = 0, after = 0;
                unsigned char *data = nullptr;
                if (XGetWindowProperty(d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                       &after, &data) == Success && data) {
                    if (items == 1 && format == 32 && qint64(*reinterpret_cast<unsigned long *>(data)) == pid)
                        found = children[i];
                    XFree(data);
                }
            }
            if (children)
                XFree(children);
        }
        if (found)
            return found;
        QThread::msleep(50);
    }
    return 0;
}

// The damage the program's drawing does to its window, rectangle by
// rectangle as the server reports it.
class DamageWatch final
{
public:
    DamageWatch(Display *d, Window w)
        : m_d(d)
    {
        int error = 0;
        if (XDamageQueryExtension(d, &m_event, &error))
            m_damage = XDamageCreate(d, w, XDamageReportRawRectangles);
        XSync(d, False);
    }
    ~DamageWatch()
    {
        if (m_damage)
            XDamageDestroy(m_d, m_damage);
    }
    [[nodiscard]] bool ok() const { return m_damage != 0; }

    // Until a rectangle touches watched, collecting all rectangles; the
    // moment it came, or none at the time-out.
    std::optional<Clock::time_point> waitFor(const QRect &watched, QRegion &seen, std::chrono::milliseconds timeout)
    {
        const auto until = Clock::now() + timeout;
        while (true) {
            while (XPending(m_d)) {
                const std::optional<QRect> r = next();
                if (!r)
                    continue;
                seen += *r;
                if (r->intersects(watched))
                    return Clock::now();
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            if (left <= 0ms || !waitReadable(left))
                return std::nullopt;
        }
    }

    // Until nothing outside ignored was drawn for quiet.
    void waitQuiet(const QRect &ignored, QRegion &seen, std::chrono::milliseconds quiet)
    {
        auto last = Clock::now();
        const auto until = last + 10s;
        while (Clock::now() - last < quiet && Clock::now() < until) {
            while (XPending(m_d)) {
                const std::optional<QRect> r = next();
                if (!r || ignored.contains(*r))
                    continue;
                seen += *r;
                last = Clock::now();
            }
            (void)waitReadable(std::chrono::duration_cast<std::chrono::milliseconds>(quiet - (Clock::now() - last))
                                   + 1ms);
        }
    }

private:
    std::optional<QRect> next()
    {
        XEvent e;
        XNextEvent(m_d, &e);
        if (e.type != m_event + XDamageNotify)
            return std::nullopt;
        const auto *n = reinterpret_cast<const XDamageNotifyEvent *>(&e);
        return QRect(n->area.x, n->area.y, n->area.width, n->area.height);
    }

    bool waitReadable(std::chrono::milliseconds timeout)
    {
        pollfd p{ConnectionNumber(m_d), POLLIN, 0};
        return poll(&p, 1, int(std::max<qint64>(0, timeout.count()))) > 0;
    }

    Display *m_d;
    int m_event = 0;
    Damage m_damage = 0;
};

qint64 pixels(const QRegion &r)
{
    qint64 n = 0;
    for (const QRect &rect : r)
        n += qint64(rect.width()) * rect.height();
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    const QString programPath = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                         : QCoreApplication::applicationDirPath() + u"/tonvista"_s;
    const QString form = QFileInfo(programPath).absolutePath() + u"/resources/windows/frmNetRadio.form"_s;
    const std::optional<QRect> listRect = bench::controlRect(form, u"ListView1"_s);
    const std::optional<QRect> searchRect = bench::controlRect(form, u"txtSuche"_s);
    if (!listRect || !searchRect) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(form));
        return 1;
    }

    // The working copy where the program looks for it.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u"/Tonvista/"_s;
    const QString path = folder + u"list.tvl"_s;
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder) || !bench::makeCatalogue(path)) {
        std::fprintf(stderr, "cannot make the catalogue\n");
        return 1;
    }

    const std::unique_ptr<Display, int (*)(Display *)> connection(XOpenDisplay(nullptr), XCloseDisplay);
    Display *display = connection.get();
    testsupport::FakeInput input;
    if (!display || !input.isOpen()) {
        std::fprintf(stderr, "no display with XTest\n");
        return 1;
    }

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(programPath, {});
    if (!program.waitForStarted()) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(programPath));
        return 1;
    }
    const Window window = findWindow(display, program.processId(), 60s);
    if (!window) {
        std::fprintf(stderr, "the program's window did not show\n");
        return 1;
    }
    XWindowAttributes shape;
    XGetWindowAttributes(display, window, &shape);
    int originX = 0, originY = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &originX, &originY, &child);
    const QPoint origin(originX, originY);
    DamageWatch damage(display, window);
    if (!damage.ok()) {
        std::fprintf(stderr, "the display lacks the Damage extension\n");
        return 1;
    }

    // The program's own fill, on the same file: a list of the same kind in
    // a window of the bench's own.
    setDatabasePath(path);
    QWidget own;
    auto *view = new QTreeView(&own);
    view->setGeometry(*listRect);
    StationList *list = attachStationList(view, [](const QString &) {});

    const Key keys[] = {
        {"g", u"g"_s, u"g"_s},
        {"r", u"r"_s, u"gr"_s},
        {"a", u"a"_s, u"gra"_s},
        {"BackSpace", u"BackSpace"_s, u"gr"_s},
        {"BackSpace", u"BackSpace"_s, u"g"_s},
        {"BackSpace", u"BackSpace"_s, QString()},
    };
    constexpr int KeyCount = int(std::size(keys));
    std::vector<double> read[KeyCount], fill[KeyCount], repaint[KeyCount], painted[KeyCount];
    qsizetype rows[KeyCount] = {};

    QRegion ignored;
    input.click(origin + searchRect->center());
    damage.waitQuiet(*searchRect, ignored, 500ms);
    bool ok = true;
    int missed = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < KeyCount; ++k) {
            const ListQuery q = queryFor(keys[k].text);
            QElapsedTimer t;
            t.start();
            rows[k] = bench::readOnly(q.sql, q.params);
            read[k].push_back(double(t.nsecsElapsed()) / 1e6);
            t.restart();
            ok = list->fillFrom(q.sql, q.params).complete && ok;
            fill[k].push_back(double(t.nsecsElapsed()) / 1e6);
            ok = ok && rows[k] == list->model()->rowCount();
        }
        for (int k = 0; k < KeyCount; ++k) {
            QRegion seen;
            damage.waitQuiet(*searchRect, seen, 150ms);
            seen = {};
            const auto sent = Clock::now();
            input.tap(keys[k].keysym);
            const auto drawn = damage.waitFor(*listRect, seen, 5s);
            damage.waitQuiet(*searchRect, seen, 150ms);
            if (!drawn) {
                ++missed;
                continue;
            }
            repaint[k].push_back(msBetween(sent, *drawn));
            painted[k].push_back(double(pixels(seen)));
        }
    }
    program.terminate();
    if (!program.waitForFinished(10000))
        program.kill();

    std::printf("stations %d, rounds %d, the program %s\n", bench::Stations, rounds, qPrintable(programPath));
    std::printf("%-10s %-6s %7s %9s %10s %14s %10s %8s %13s\n", "key", "text", "rows", "read ms", "fill ms",
                "key->paint ms", "excess ms", "target", "window px");
    for (int k = 0; k < KeyCount; ++k) {
        const double f = median(fill[k]), p = median(repaint[k]);
        std::printf("%-10s %-6s %7lld %9.2f %10.2f %14.2f %10.2f %8s %13.0f\n", keys[k].label,
                    qPrintable(u'"' + keys[k].text + u'"'), static_cast<long long>(rows[k]), median(read[k]), f, p,
                    p - f, p >= 0 && p <= f + 20 ? "ok" : "SLOW", median(painted[k]));
    }
    std::printf("(excess: key->paint less read and fill; target: excess <= 20 ms; window px: the pixels drawn\n"
                " after the key, of the window's %d x %d, its search field's caret left out)\n",
                shape.width, shape.height);
    if (missed)
        std::printf("%d keys without a repaint of the list within 5 s\n", missed);
    if (!ok) {
        std::fprintf(stderr, "an operation failed\n");
        return 1;
    }
    return 0;
}
