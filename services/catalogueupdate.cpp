#include "services/catalogueupdate.h"

#include "platform/db/catalogueschema.h"
#include "platform/db/database.h"
#include "platform/net/httpget.h"
#include "platform/shell/messagebox.h"
#include "platform/shell/shell.h"
#include "engine/database.h"
#include "player/frmstatus.h"
#include "player/paths.h"
#include "player/stationlist.h"
#include "player/webdownload.h"
#include "services/catalogueupdatefile.h"
#include "services/settingsrow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace tonvista {
namespace {

// The window thread alone runs the update; these need no lock.
bool g_running = false;
bool g_cancelled = false;
std::function<bool()> g_httpsCheck;

// How often the progress count is drawn anew.
constexpr qint64 ProgressFrameMs = 16;

// Shorter texts are a failed download or an empty answer.
constexpr qsizetype MinimumUpdateText = 100;

const auto UpdateFailedText = u"Die Senderliste konnte nicht aktualisiert werden!"_s;

void message(QWidget *owner, const QString &text, const QString &title, shell::MessageIcon icon)
{
    (void)shell::MsgBox(owner, text, title, icon);
}

bool httpsAvailable(QWidget *owner)
{
    if (g_httpsCheck ? g_httpsCheck() : net::speaksHttps())
        return true;
    message(owner, u"Die Datei 'libcurl' fehlt! Bitte installieren Sie Tonvista neu."_s, u"Fehler!"_s,
            shell::MessageIcon::Error);
    return false;
}

// Lets the window messages through. The popup stays open without its
// timer while the update runs: shown again if another caller closed it.
void letMessagesThrough(QWidget *mainWindow)
{
    QCoreApplication::processEvents();
    if (g_cancelled)
        return;
    if (frmStatus *open = frmStatus::loaded(); open && !open->isVisible()) {
        open->Timer1()->stop();
        open->showModeless(mainWindow);
    }
}

void showStatus(QWidget *mainWindow, const QString &text)
{
    frmStatus::instance().lblStatus()->setText(text);
    letMessagesThrough(mainWindow);
}

void closeStatus()
{
    if (frmStatus *popup = frmStatus::loaded())
        popup->close();
}

class RunningMark final
{
public:
    RunningMark()
    {
        g_running = true;
        g_cancelled = false;
    }
    ~RunningMark() { g_running = false; }
    RunningMark(const RunningMark &) = delete;
    RunningMark &operator=(const RunningMark &) = delete;
};

enum class LinesResult { Stored, Failed, Cancelled };

// Past this many row writes still to come, the list's indexes cost more to
// keep up row by row than to make anew after the last line (measured on
// 30,000 stations: making the four costs about 3,500 renames' upkeep).
constexpr qint64 IndexRebuildFromRows = 3000;

// Judged by the lines so far, whether the rest of the file writes enough
// rows to make the indexes anew at the end.
bool worthRebuildingIndexes(qsizetype linesDone, qint64 rowsWritten, qsizetype total)
{
    return linesDone > 0 && rowsWritten * (total - linesDone) / linesDone >= IndexRebuildFromRows;
}

// The indexes back, the window messages through while they are made. Only
// the sort inside each takes its time in one piece (some 10 to 30 ms).
bool restoreIndexes(QWidget *mainWindow, db::Database &database)
{
    constexpr int MessagesEveryMs = 4;
    database.setWorkDuringStatements([mainWindow] { letMessagesThrough(mainWindow); }, MessagesEveryMs);
    const bool ok = db::catalogue_form::createListIndexes(database);
    database.setWorkDuringStatements({}, 0);
    return ok;
}

// Every station line in file order, committed in slices of at most
// UpdateCommitSliceMs, the window messages through before each line.
// indexesOut tells whether the list's indexes were dropped on the way.
LinesResult writeStationLines(QWidget *mainWindow, db::Database &database, db::RowUpdate &row,
                              const CatalogueUpdateFile &file, bool &indexesOut)
{
    if (!row.prepare(database, u"liste"_s, u"nr"_s,
                     {u"SenderName"_s, u"SenderUrl"_s, u"Genre"_s, u"Land"_s, u"Ort"_s, u"Sprache"_s,
                      u"Bitrate"_s, u"SenderLink"_s, u"SenderBild"_s, u"standard"_s})
        || !database.execute(u"BEGIN"_s))
        return LinesResult::Failed;

    const qsizetype total = file.lineCount();
    const QString progress = u"\nListe einlesen %1 von "_s + QString::number(total);
    QElapsedTimer slice;
    slice.start();
    QElapsedTimer shown;
    qint64 written = 0;
    for (qsizetype i = 1; i <= total; ++i) {
        // The count changes on the screen at its frame rate: drawing the
        // popup for every line would cost more than storing the lines.
        if (i == 1 || i == total || shown.elapsed() >= ProgressFrameMs) {
            frmStatus::instance().lblStatus()->setText(progress.arg(i));
            shown.start();
        }
        letMessagesThrough(mainWindow);
        if (g_cancelled)
            break;
        if (const std::optional<CatalogueStationLine> line = file.stationLine(i)) {
            // A line whose number names no row changes nothing and is passed over.
            const qint64 changed = row.run(int(line->nr), {line->SenderName, line->SenderUrl, line->Genre, line->Land,
                                                           line->Ort, line->Sprache, line->Bitrate, line->SenderLink,
                                                           line->SenderBild, true});
            if (changed < 0)
                return LinesResult::Failed; // the open slice is rolled back
            written += changed;
        }
        if (slice.elapsed() >= UpdateCommitSliceMs) {
            if (!database.execute(u"COMMIT"_s))
                return LinesResult::Failed;
            if (!indexesOut && worthRebuildingIndexes(i, written, total)) {
                indexesOut = true;
                if (!db::catalogue_form::dropListIndexes(database, [mainWindow] { letMessagesThrough(mainWindow); }))
                    return LinesResult::Failed;
            }
            if (!database.execute(u"BEGIN"_s))
                return LinesResult::Failed;
            slice.restart();
        }
    }
    if (!database.execute(u"COMMIT"_s))
        return LinesResult::Failed;
    return g_cancelled ? LinesResult::Cancelled : LinesResult::Stored;
}

// The lines written, and the list's indexes whole again however that ended.
LinesResult storeStationLines(QWidget *mainWindow, DatabaseAction &action, const CatalogueUpdateFile &file)
{
    db::Database &database = action.database();
    // Its close would make the indexes without the window messages.
    db::RowUpdate row;
    bool indexesOut = false;
    LinesResult result = writeStationLines(mainWindow, database, row, file, indexesOut);
    if (!indexesOut)
        return result;
    if (result == LinesResult::Failed)
        (void)database.execute(u"ROLLBACK"_s); // the indexes are made outside the failed slice
    if (!restoreIndexes(mainWindow, database))
        result = LinesResult::Failed;
    return result;
}

// Written last, so an update broken off before runs again.
bool storeRevision(const CatalogueUpdateFile &file)
{
    DatabaseAction action(DatabaseWay::Write);
    if (!action.open() || !action.openRecordset(QString::fromUtf16(SettingsRowQuery)))
        return false;
    db::Recordset &rs = action.recordset();
    const bool ok = !rs.isEof() && rs.edit() && rs.setValue(u"Datum", file.date())
                    && rs.setValue(u"Revision", file.revision()) && rs.update();
    return action.close() && ok;
}

UpdateOutcome failed()
{
    closeStatus();
    return UpdateOutcome::Failed;
}

} // namespace

QString DownloadTextHttp(const QString &url)
{
    const std::optional<QByteArray> body = net::getStatus200(url);
    return body ? QString::fromLatin1(*body) : QString();
}

QString readStoredRevision()
{
    return readSettingsField(u"Revision"_s).value_or(QString());
}

bool isCatalogueUpdateRunning()
{
    return g_running;
}

void cancelCatalogueUpdate()
{
    if (g_running)
        g_cancelled = true;
}

void setHttpsCheck(std::function<bool()> check)
{
    g_httpsCheck = std::move(check);
}

UpdateOutcome UpdateStationListFromText(QWidget *mainWindow, const QString &text, const QString &storedRevision)
{
    const std::optional<CatalogueUpdateFile> file = CatalogueUpdateFile::read(text);
    if (!file) {
        message(mainWindow, u"Fehler beim Auslesen der Listenupdatedatei!"_s, u"Auslesefehler!"_s,
                shell::MessageIcon::Error);
        return failed();
    }

    {
        DatabaseAction action(DatabaseWay::Write);
        if (!action.open())
            return failed();
        if (file->revision() == storedRevision) {
            action.close();
            closeStatus();
            message(mainWindow, u"Momentan ist kein neues Update der Senderliste vorhanden."_s, u"Hinweis"_s,
                    shell::MessageIcon::Information);
            return UpdateOutcome::NoNewUpdate;
        }
        switch (storeStationLines(mainWindow, action, *file)) {
        case LinesResult::Stored:
            break;
        case LinesResult::Cancelled:
            action.close();
            closeStatus();
            return UpdateOutcome::Cancelled;
        case LinesResult::Failed:
            action.close();
            return failed();
        }
        if (!action.close())
            return failed();
    }
    if (!storeRevision(*file))
        return failed();

    showStatus(mainWindow, u"\nListe in Datenbank ..."_s);
    (void)ReloadStationList();
    showStatus(mainWindow, u"\nListen-Update fertig ..."_s);
    if (frmStatus *popup = frmStatus::loaded())
        popup->Timer1()->start();
    message(mainWindow, u"Die Senderliste wurde erfolgreich aktualisiert."_s, u"Hinweis"_s,
            shell::MessageIcon::Information);
    return UpdateOutcome::Updated;
}

UpdateOutcome UpdateStationListOutcome(QWidget *mainWindow)
{
    if (!httpsAvailable(mainWindow))
        return UpdateOutcome::Failed;
    if (g_running) {
        // The running update keeps the database; this request only beeps.
        shell::beep();
        return UpdateOutcome::Busy;
    }
    RunningMark running;
    const QString storedRevision = readStoredRevision();

    frmStatus &popup = frmStatus::instance();
    popup.lblStatus()->setText(u"\nVerbindung herstellen ..."_s);
    QCoreApplication::processEvents();
    if (frmStatus *open = frmStatus::loaded()) {
        open->Timer1()->stop();
        open->showModeless(mainWindow);
    }
    // Drawn before the download holds the window thread.
    QCoreApplication::processEvents();

    const QString address = paths().ListUpdateUrl;
    QString text = QString::fromLatin1(DownloadText(address));
    if (text.size() < MinimumUpdateText)
        text = DownloadTextHttp(address);
    if (g_cancelled) {
        closeStatus();
        return UpdateOutcome::Cancelled;
    }
    if (text.size() < MinimumUpdateText) {
        message(mainWindow, u"Fehler beim Download der Senderliste!"_s, u"Verbindungsfehler!"_s,
                shell::MessageIcon::Error);
        return failed();
    }
    return UpdateStationListFromText(mainWindow, text, storedRevision);
}

bool UpdateStationList(QWidget *mainWindow)
{
    const UpdateOutcome outcome = UpdateStationListOutcome(mainWindow);
    return outcome == UpdateOutcome::Updated || outcome == UpdateOutcome::NoNewUpdate
           || outcome == UpdateOutcome::Busy;
}

bool CheckStationListAge(QWidget *mainWindow)
{
    if (!httpsAvailable(mainWindow))
        return false;
    if (readStoredRevision() != u"0")
        return true;
    message(mainWindow, u"Die Liste der Radiosender ist veraltet und wird jetzt aktualisiert."_s, u"Hinweis"_s,
            shell::MessageIcon::Information);
    (void)UpdateStationList(mainWindow);
    return true;
}

void OnUpdateButtonClicked(QWidget *mainWindow)
{
    if (mainWindow)
        mainWindow->setCursor(Qt::WaitCursor);
    const UpdateOutcome outcome = UpdateStationListOutcome(mainWindow);
    if (mainWindow)
        mainWindow->unsetCursor();
    if (outcome == UpdateOutcome::Failed)
        message(mainWindow, UpdateFailedText, u"Fehler!"_s, shell::MessageIcon::Warning);
}

void OnStationListAgeTimer(QTimer *timer3, QWidget *mainWindow)
{
    if (timer3)
        timer3->stop();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = CheckStationListAge(mainWindow);
    QApplication::restoreOverrideCursor();
    if (!ok)
        message(mainWindow, UpdateFailedText, u"Fehler!"_s, shell::MessageIcon::Warning);
}

} // namespace tonvista
