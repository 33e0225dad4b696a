/*
 * Runs a station-list update as a CatalogueUpdateJob, either downloading from the configured
 * address or reading a given text, and tells the user how it ended. Each public entry point goes
 * through runJob, which spins a local event loop until the job's finished signal arrives. It then
 * calls showOutcome, which picks the message box and popup handling for the UpdateEnd. g_running
 * points at the job only while runJob is on the stack, so a second request in that time is refused
 * with a beep, and cancelCatalogueUpdate can reach the job. The frmStatus popup shows progress;
 * its timer is kept stopped during the run and restarted only after a successful update.
 */
#include "services/catalogueupdate.h"

#include "platform/net/httpget.h"
#include "platform/shell/messagebox.h"
#include "platform/shell/shell.h"
#include "engine/database.h"
#include "player/frmstatus.h"
#include "player/paths.h"
#include "player/stationlist.h"
#include "services/catalogueupdatejob.h"
#include "services/settingsrow.h"
#include "services/transferinputblock.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

using namespace Qt::StringLiterals;

namespace tonvista {
namespace {

// The running update's job; the window thread alone looks at it.
QPointer<CatalogueUpdateJob> g_running;
// An override for the HTTPS probe, set through setHttpsCheck; while it is empty, httpsAvailable
// asks net::speaksHttps instead.
std::function<bool()> g_httpsCheck;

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

// The popup stays open without its timer while the update runs: shown
// again if another caller closed it or started its timer.
void keepPopup(QWidget *mainWindow)
{
    frmStatus &popup = frmStatus::instance();
    popup.Timer1()->stop();
    if (!popup.isVisible())
        popup.showModeless(mainWindow);
}

void showStatus(QWidget *mainWindow, const QString &text)
{
    frmStatus::instance().lblStatus()->setText(text);
    // Lets the new label text paint before the caller goes on with work that may not return to the
    // event loop soon.
    QCoreApplication::processEvents();
    keepPopup(mainWindow);
}

void closeStatus()
{
    if (frmStatus *popup = frmStatus::loaded())
        popup->close();
}

// How the job ended, with the list's rows it read after an update.
struct JobEnd
{
    UpdateResult result;
    std::optional<StationListModel::Storage> listRows;
};

// Runs the job to its end while the window goes on; during the download
// (when there is one) the windows take no input.
JobEnd runJob(QWidget *mainWindow, const std::function<void(CatalogueUpdateJob &)> &start, bool downloads)
{
    // The job lives in this stack frame; g_running is a QPointer, so it would clear itself if the
    // job were destroyed, and it is also reset by hand before returning.
    CatalogueUpdateJob job;
    g_running = &job;
    // The input block exists only for downloads and is dropped as soon as downloadEnded arrives,
    // so the windows take input again while the list is read.
    std::optional<TransferInputBlock> block;
    if (downloads)
        block.emplace(mainWindow);
    std::optional<UpdateResult> result;
    QEventLoop loop;
    QObject::connect(&job, &CatalogueUpdateJob::downloadEnded, &loop, [&block] { block.reset(); });
    const QString progress = u"\nListe einlesen %1 von %2"_s;
    QObject::connect(&job, &CatalogueUpdateJob::lineReached, &loop, [&](qsizetype line, qsizetype lines) {
        frmStatus::instance().lblStatus()->setText(progress.arg(line).arg(lines));
        keepPopup(mainWindow);
    });
    QObject::connect(&job, &CatalogueUpdateJob::finished, &loop, [&](const UpdateResult &r) {
        result = r;
        loop.quit();
    });
    start(job);
    // The job may already have finished inside start; the loop is entered only while the result is
    // still missing.
    if (!result)
        loop.exec();
    // The program quit meanwhile, which ends every loop at once.
    if (!result)
        job.cancelAndWait();
    g_running = nullptr;
    // Without a finished signal the result is a default-constructed UpdateResult; takeListRows
    // hands over whatever rows the job read.
    return {result.value_or(UpdateResult{}), job.takeListRows()};
}

UpdateOutcome showOutcome(QWidget *mainWindow, JobEnd ended)
{
    const UpdateResult &result = ended.result;
    // Error ends show their box while the popup is still open and close it afterwards; NoNewUpdate
    // and Cancelled close the popup first.
    switch (result.end) {
    case UpdateEnd::DownloadFailed:
        message(mainWindow, u"Fehler beim Download der Senderliste!"_s, u"Verbindungsfehler!"_s,
                shell::MessageIcon::Error);
        closeStatus();
        return UpdateOutcome::Failed;
    case UpdateEnd::NotAnUpdateFile:
        message(mainWindow, u"Fehler beim Auslesen der Listenupdatedatei!"_s, u"Auslesefehler!"_s,
                shell::MessageIcon::Error);
        closeStatus();
        return UpdateOutcome::Failed;
    case UpdateEnd::WriteFailed:
        message(mainWindow, updateWriteFailureText(result.cause, databasePath()), u"Fehler!"_s,
                shell::MessageIcon::Warning);
        closeStatus();
        return UpdateOutcome::WriteFailed;
    case UpdateEnd::NoNewUpdate:
        closeStatus();
        message(mainWindow, u"Momentan ist kein neues Update der Senderliste vorhanden."_s, u"Hinweis"_s,
                shell::MessageIcon::Information);
        return UpdateOutcome::NoNewUpdate;
    case UpdateEnd::Cancelled:
        closeStatus();
        return UpdateOutcome::Cancelled;
    case UpdateEnd::Updated:
        break;
    }
    showStatus(mainWindow, u"\nListe in Datenbank ..."_s);
    // Rows the job already read go straight to the list; otherwise the list reloads itself.
    if (ended.listRows)
        ReloadStationListWith(std::move(*ended.listRows));
    else
        (void)ReloadStationList();
    showStatus(mainWindow, u"\nListen-Update fertig ..."_s);
    // Hands the popup back to its timer, which keepPopup kept stopped during the run.
    if (frmStatus *popup = frmStatus::loaded())
        popup->Timer1()->start();
    message(mainWindow, u"Die Senderliste wurde erfolgreich aktualisiert."_s, u"Hinweis"_s,
            shell::MessageIcon::Information);
    return UpdateOutcome::Updated;
}

// A second request while one runs only beeps: the running one keeps the
// database.
bool refusedWhileRunning()
{
    if (!g_running)
        return false;
    shell::beep();
    return true;
}

} // namespace

QString readStoredRevision()
{
    // A missing Revision field reads as an empty string.
    return readSettingsField(u"Revision"_s).value_or(QString());
}

QString updateWriteFailureText(db::Failure cause, const QString &cataloguePath)
{
    switch (cause) {
    case db::Failure::DiskFull:
        // For a catalogue at /data/tonvista.db this appends /data/, the folder of the full disk
        // with a trailing separator, in native separators.
        return UpdateFailedText + u"\nDer Datentr\u00e4ger ist voll: "_s
               + QDir::toNativeSeparators(QFileInfo(cataloguePath).absolutePath() + u'/');
    case db::Failure::Locked:
        return UpdateFailedText + u"\nDie Senderliste wird von einem anderen Programm benutzt."_s;
    case db::Failure::Damaged:
        return UpdateFailedText + u"\nDie Senderliste ist besch\u00e4digt."_s;
    // None and Other name no cause and get the plain sentence alone.
    case db::Failure::None:
    case db::Failure::Other:
        break;
    }
    return UpdateFailedText;
}

bool isCatalogueUpdateRunning()
{
    return bool(g_running);
}

void cancelCatalogueUpdate()
{
    // Does nothing when no update is running.
    if (g_running)
        g_running->cancelAndWait();
}

void setHttpsCheck(std::function<bool()> check)
{
    g_httpsCheck = std::move(check);
}

UpdateOutcome UpdateStationListFromText(QWidget *mainWindow, const QString &text, const QString &storedRevision)
{
    if (refusedWhileRunning())
        return UpdateOutcome::Busy;
    JobEnd ended = runJob(
        mainWindow, [&](CatalogueUpdateJob &job) { job.startWithText(text, storedRevision); }, false);
    return showOutcome(mainWindow, std::move(ended));
}

UpdateOutcome UpdateStationListOutcome(QWidget *mainWindow)
{
    // The HTTPS check comes before the busy check, so a missing library is reported even while an
    // update runs.
    if (!httpsAvailable(mainWindow))
        return UpdateOutcome::Failed;
    if (refusedWhileRunning())
        return UpdateOutcome::Busy;
    // Read before the job starts, so the job compares against the revision stored before this
    // update.
    const QString storedRevision = readStoredRevision();

    frmStatus &popup = frmStatus::instance();
    popup.lblStatus()->setText(u"\nVerbindung herstellen ..."_s);
    QCoreApplication::processEvents();
    // The popup is shown without its timer before the connection is made, so it stays up through
    // the download.
    if (frmStatus *open = frmStatus::loaded()) {
        open->Timer1()->stop();
        open->showModeless(mainWindow);
    }

    const QString address = paths().ListUpdateUrl;
    JobEnd ended = runJob(mainWindow, [&](CatalogueUpdateJob &job) { job.start(address, storedRevision); }, true);
    return showOutcome(mainWindow, std::move(ended));
}

bool UpdateStationList(QWidget *mainWindow)
{
    const UpdateOutcome outcome = UpdateStationListOutcome(mainWindow);
    // Busy counts as success for the caller, as do Updated and NoNewUpdate; Failed, WriteFailed
    // and Cancelled give false.
    return outcome == UpdateOutcome::Updated || outcome == UpdateOutcome::NoNewUpdate
           || outcome == UpdateOutcome::Busy;
}

bool CheckStationListAge(QWidget *mainWindow)
{
    if (!httpsAvailable(mainWindow))
        return false;
    // Only a stored revision of exactly "0" starts an update; any other value, empty included, is
    // taken as current. The update's own result is not passed on: the function returns true after
    // it.
    if (readStoredRevision() != u"0")
        return true;
    message(mainWindow, u"Die Liste der Radiosender ist veraltet und wird jetzt aktualisiert."_s, u"Hinweis"_s,
            shell::MessageIcon::Information);
    (void)UpdateStationList(mainWindow);
    return true;
}

void OnUpdateButtonClicked(QWidget *mainWindow)
{
    // Held in a QPointer because the window may be destroyed while the update's event loop runs.
    QPointer<QWidget> window(mainWindow);
    if (window)
        window->setCursor(Qt::WaitCursor);
    const UpdateOutcome outcome = UpdateStationListOutcome(mainWindow);
    if (window)
        window->unsetCursor();
    // A failed write has said why already, in a box of its own.
    if (outcome == UpdateOutcome::Failed)
        message(window, UpdateFailedText, u"Fehler!"_s, shell::MessageIcon::Warning);
}

void OnStationListAgeTimer(QTimer *timer3, QWidget *mainWindow)
{
    // Stopped first so the check runs once and the timer cannot fire again inside the nested event
    // loop.
    if (timer3)
        timer3->stop();
    // The override cursor covers every window of the program, not only mainWindow.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = CheckStationListAge(mainWindow);
    QApplication::restoreOverrideCursor();
    if (!ok)
        message(mainWindow, UpdateFailedText, u"Fehler!"_s, shell::MessageIcon::Warning);
}

} // namespace tonvista
