/*
 * Drives the desktop through the xdotool command and reads control geometry from window definition
 * files. Each desktop action starts one xdotool process through runXdotool, which yields its
 * standard output only after a normal zero exit within the time limit, so every caller reduces
 * failure to an empty optional or false. clickAt and dragDown take a window id as returned by
 * waitForWindow, and places relative to that window as given by controlCentre or controlRect.
 */
#include "bench/live/desktop.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

namespace tonvista::bench {
namespace {

// Twips per pixel at 96 dots per inch: 1155 twips become 77 pixels, and the integer division
// truncates any remainder.
constexpr int TwipsPerPixel = 15;

std::optional<QString> runXdotool(const QStringList &arguments, std::chrono::milliseconds timeout)
{
    QProcess xdotool;
    xdotool.setStandardErrorFile(QProcess::nullDevice());
    xdotool.start(QStringLiteral("xdotool"), arguments);
    // On timeout the process is killed and reaped before returning, so no xdotool outlives the
    // call.
    if (!xdotool.waitForFinished(int(timeout.count()))) {
        xdotool.kill();
        xdotool.waitForFinished();
        return std::nullopt;
    }
    // A nonzero exit counts as failure, the same as a crash.
    if (xdotool.exitStatus() != QProcess::NormalExit || xdotool.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(xdotool.readAllStandardOutput());
}

} // namespace

std::optional<QRect> controlRect(const QString &formFile, const QString &controlName)
{
    QFile form(formFile);
    if (!form.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    // "kind name left top width height ..."
    while (!form.atEnd()) {
        const QStringList fields = QString::fromUtf8(form.readLine()).simplified().split(u' ');
        // Blank and short rows are skipped, and the first row whose second field equals the name
        // wins; fields that are not numbers become 0.
        if (fields.size() < 6 || fields.at(1) != controlName)
            continue;
        return QRect(fields.at(2).toInt() / TwipsPerPixel, fields.at(3).toInt() / TwipsPerPixel,
                     fields.at(4).toInt() / TwipsPerPixel, fields.at(5).toInt() / TwipsPerPixel);
    }
    return std::nullopt;
}

std::optional<QPoint> controlCentre(const QString &formFile, const QString &controlName)
{
    const std::optional<QRect> r = controlRect(formFile, controlName);
    return r ? std::optional(r->center()) : std::nullopt;
}

std::optional<QString> waitForWindow(pid_t pid, const QString &title, std::chrono::milliseconds timeout)
{
    // --sync makes xdotool block until a match exists, so timeout alone bounds the wait; the
    // anchors make the pattern match the whole title.
    const std::optional<QString> found =
        // --all: both conditions, not either (xdotool 3.2016 takes either without it).
    runXdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
                    QLatin1Char('^') + title + QLatin1Char('$')},
                   timeout);
    if (!found)
        return std::nullopt;
    // Several matching windows give one id per line, and only the first is used.
    const QString first = found->section(u'\n', 0, 0).trimmed();
    return first.isEmpty() ? std::nullopt : std::optional(first);
}

bool clickAt(const QString &window, QPoint place)
{
    using namespace std::chrono_literals;
    // The move and the click go in one xdotool run, so the click lands where the move put the
    // pointer.
    return runXdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(place.x()),
                       QString::number(place.y()), QStringLiteral("click"), QStringLiteral("1")},
                      10s)
        .has_value();
}

bool dragDown(const QString &window, QPoint place, int pixels)
{
    using namespace std::chrono_literals;
    // The -- keeps a negative pixels from being read as an option.
    return runXdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(place.x()),
                       QString::number(place.y()), QStringLiteral("mousedown"), QStringLiteral("1"),
                       QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("0"),
                       QString::number(pixels), QStringLiteral("mouseup"), QStringLiteral("1")},
                      10s)
        .has_value();
}

bool movePointerAway()
{
    using namespace std::chrono_literals;
    const std::optional<QString> size = runXdotool({QStringLiteral("getdisplaygeometry")}, 10s);
    const QStringList wh = size ? size->simplified().split(u' ') : QStringList();
    if (wh.size() != 2)
        return false;
    // getdisplaygeometry prints width and height, so "1920 1080" moves the pointer to 1919, 1079,
    // the last pixel on screen.
    const QString right = QString::number(wh.at(0).toInt() - 1), bottom = QString::number(wh.at(1).toInt() - 1);
    return runXdotool({QStringLiteral("mousemove"), right, bottom}, 10s).has_value();
}

} // namespace tonvista::bench
