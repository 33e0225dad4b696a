/*
 * Decides from a downloaded version file whether another program version is announced, and runs
 * that check once from a repeating timer. VersionCheck counts tmrUpdate timeouts. On the third one
 * it stops the timer, resets the count and waits for DownloadText to return the text of
 * paths().VersionUrl. If versionFileAnnouncesUpdate holds for that text and the local version, it
 * calls showNotice.
 */
#include "services/versioncheck.h"

#include "player/paths.h"
#include "player/webdownload.h"
#include "services/catalogueupdatefile.h"
#include "services/programversion.h"

#include <QRegularExpression>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace tonvista {
namespace {

// The check runs on the third timeout, not on the first.
constexpr int TicksBeforeCheck = 3;
constexpr qsizetype ComparedCharacters = 5;

} // namespace

bool versionFileAnnouncesUpdate(const QString &fileText, const QString &localVersion)
{
    const QString compared = trimSpaces(fileText).left(ComparedCharacters).toString();
    // The number ends where a line break or other blank begins.
    qsizetype end = 0;
    // end stops at the first blank inside the five-character cut, so only the part before it has
    // to look like a version number.
    while (end < compared.size() && !compared.at(end).isSpace())
        ++end;
    // This matches digits followed by one or more groups of a dot and optional digits: "1.2" and
    // "1." match, "12" does not.
    static const QRegularExpression versionNumber(u"^[0-9]+(\\.[0-9]*)+$"_s);
    if (!versionNumber.match(QStringView(compared).left(end)).hasMatch())
        return false;
    // The comparison uses the whole cut against the trimmed local version: file "2.0.1" against
    // local "2.0.0" gives true, "2.0.0" against "2.0.0" gives false.
    return compared != localVersion.trimmed();
}

VersionCheck::VersionCheck(QTimer *tmrUpdate, std::function<void()> showNotice, QObject *parent)
    : QObject(parent)
    , m_tmrUpdate(tmrUpdate)
    , m_showNotice(std::move(showNotice))
{
    if (m_tmrUpdate)
        connect(m_tmrUpdate, &QTimer::timeout, this, &VersionCheck::tick);
}

void VersionCheck::tick()
{
    // Every tick increments the count, but only the third goes on.
    if (++m_updateTickCount != TicksBeforeCheck)
        return;
    if (m_tmrUpdate)
        m_tmrUpdate->stop();
    // The count is reset so that, if the timer is started again, three more ticks pass before the
    // next check.
    m_updateTickCount = 0;
    check();
}

void VersionCheck::check()
{
    const QString text = QString::fromLatin1(DownloadText(paths().VersionUrl));
    if (versionFileAnnouncesUpdate(text, programVersionText()) && m_showNotice)
        m_showNotice();
}

} // namespace tonvista
