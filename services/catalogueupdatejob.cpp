#include "services/catalogueupdatejob.h"

#include "platform/db/catalogueschema.h"
#include "platform/net/httpget.h"
#include "engine/database.h"
#include "player/stationlist.h"
#include "player/webdownload.h"
#include "services/catalogueupdatefile.h"

#include <QElapsedTimer>

#include <functional>

using namespace Qt::StringLiterals;

namespace tonvista {

namespace detail {
// What the download worker hands on.
struct CatalogueDownload
{
    enum class Kind { Read, Failed, NotAnUpdateFile, Cancelled };
    Kind kind = Kind::Failed;
    std::optional<CatalogueUpdateFile> file;
};

// What the store worker hands on: how it ended and, after an update, the
// station list's rows as the update left them, read on the worker so the
// window only shows them.
struct CatalogueStored
{
    UpdateResult result;
    std::optional<StationListModel::Storage> listRows;
};
} // namespace detail

namespace {

using Download = detail::CatalogueDownload;
using Stored = detail::CatalogueStored;

// Shorter texts are a failed download or an empty answer.
constexpr qsizetype MinimumUpdateText = 100;

// How often the progress count may change on the screen.
constexpr qint64 ProgressFrameMs = 16;

// Past this many row writes still to come, the list's indexes cost more to
// keep up row by row than to make anew after the last line (measured on
// 30,000 stations: making the four costs about 3,500 renames' upkeep).
constexpr qint64 IndexRebuildFromRows = 3000;

// The lines whose writes foretell the rest's: the choice between keeping
// the indexes and making them anew is made after them, whatever the speed.
constexpr qsizetype IndexSampleLines = 1000;

// Judged by the lines so far, whether the rest of the file writes enough
// rows to make the indexes anew at the end.
bool worthRebuildingIndexes(qsizetype linesDone, qint64 rowsWritten, qsizetype total)
{
    return linesDone > 0 && rowsWritten * (total - linesDone) / linesDone >= IndexRebuildFromRows;
}

UpdateResult writeFailed(db::Failure cause)
{
    return {UpdateEnd::WriteFailed, cause == db::Failure::None ? db::Failure::Other : cause};
}

Download readText(const QString &text, const std::atomic<bool> &cancel)
{
    if (cancel.load())
        return {Download::Kind::Cancelled, {}};
    if (text.size() < MinimumUpdateText)
        return {Download::Kind::Failed, {}};
    std::optional<CatalogueUpdateFile> file = CatalogueUpdateFile::read(text);
    if (!file)
        return {Download::Kind::NotAnUpdateFile, {}};
    return {Download::Kind::Read, std::move(file)};
}

Download downloadAndRead(const QString &address, const std::atomic<bool> &cancel)
{
    QString text = QString::fromLatin1(DownloadText(address, &cancel));
    if (text.size() < MinimumUpdateText && !cancel.load())
        text = DownloadTextHttp(address, &cancel);
    return readText(text, cancel);
}

// The store worker's way through the file on its own connection: every
// station line, then the revision and date, in one transaction, so the
// catalogue holds either the whole update or none of it, also after a
// failed write, a cancel or the program killed (the engine's journal
// brings the old pages back at the next open).
class CatalogueWriter final
{
public:
    CatalogueWriter(db::Database &database, const CatalogueUpdateFile &file, const std::atomic<bool> &cancel,
                    std::function<void(qsizetype)> reached)
        : m_database(database)
        , m_file(file)
        , m_cancel(cancel)
        , m_reached(std::move(reached))
    {
    }

    [[nodiscard]] UpdateResult run()
    {
        if (!m_row.prepare(m_database, u"liste"_s, u"nr"_s,
                           {u"SenderName"_s, u"SenderUrl"_s, u"Genre"_s, u"Land"_s, u"Ort"_s, u"Sprache"_s,
                            u"Bitrate"_s, u"SenderLink"_s, u"SenderBild"_s, u"standard"_s})
            || !m_database.execute(u"BEGIN IMMEDIATE"_s))
            return failed();
        UpdateResult result = writeAll();
        if (result.end == UpdateEnd::Updated && !m_database.execute(u"COMMIT"_s))
            result = failed();
        if (result.end != UpdateEnd::Updated)
            (void)m_database.execute(u"ROLLBACK"_s);
        // Only now: its close gives the connection back its key trigger and
        // would make indexes still out, which the rollback has brought back.
        m_row.close();
        return result;
    }

private:
    [[nodiscard]] UpdateResult failed() const { return writeFailed(m_database.lastFailure()); }
    [[nodiscard]] bool cancelled() const { return m_cancel.load(); }

    UpdateResult writeAll()
    {
        if (const std::optional<UpdateResult> end = writeLines())
            return *end;
        // Dropped inside the transaction, the indexes come back with a
        // rollback too; made here, they are in the same commit as the rows.
        if (m_indexesOut && !db::catalogue_form::createListIndexes(m_database))
            return failed();
        if (cancelled())
            return {UpdateEnd::Cancelled, db::Failure::None};
        db::Recordset rs;
        const bool ok = rs.open(m_database, QString::fromUtf16(SettingsRowQuery), db::RecordsetKind::Updatable)
                        && !rs.isEof() && rs.edit() && rs.setValue(u"Datum", m_file.date())
                        && rs.setValue(u"Revision", m_file.revision()) && rs.update();
        return ok ? UpdateResult{UpdateEnd::Updated, db::Failure::None} : failed();
    }

    // Nothing when every line is written.
    std::optional<UpdateResult> writeLines()
    {
        const qsizetype total = m_file.lineCount();
        QElapsedTimer shown;
        qint64 written = 0;
        for (qsizetype i = 1; i <= total; ++i) {
            if (cancelled())
                return UpdateResult{UpdateEnd::Cancelled, db::Failure::None};
            if (i == 1 || i == total || shown.elapsed() >= ProgressFrameMs) {
                m_reached(i);
                shown.start();
            }
            if (const std::optional<CatalogueStationLine> line = m_file.stationLine(i)) {
                // A line whose number names no row changes nothing and is passed over.
                const qint64 changed = m_row.run(int(line->nr), {line->SenderName, line->SenderUrl, line->Genre,
                                                                 line->Land, line->Ort, line->Sprache, line->Bitrate,
                                                                 line->SenderLink, line->SenderBild, true});
                if (changed < 0)
                    return failed();
                written += changed;
            }
            if (i == IndexSampleLines && worthRebuildingIndexes(i, written, total)) {
                m_indexesOut = true;
                if (!db::catalogue_form::dropListIndexes(m_database, {}))
                    return failed();
            }
        }
        return std::nullopt;
    }

    db::Database &m_database;
    const CatalogueUpdateFile &m_file;
    const std::atomic<bool> &m_cancel;
    std::function<void(qsizetype)> m_reached;
    db::RowUpdate m_row;
    bool m_indexesOut = false;
};

Stored storeFile(const QString &path, const CatalogueUpdateFile &file, const QString &storedRevision,
                 const std::atomic<bool> &cancel, std::function<void(qsizetype)> reached)
{
    Stored stored;
    {
        db::Database database;
        if (!database.open(path, db::Sharing::Shared, db::Access::Writable))
            return {writeFailed(database.lastFailure()), {}};
        if (file.revision() == storedRevision)
            return {{UpdateEnd::NoNewUpdate, db::Failure::None}, {}};
        stored.result = CatalogueWriter(database, file, cancel, std::move(reached)).run();
        if (!database.close() && stored.result.end == UpdateEnd::Updated)
            stored.result = writeFailed(database.lastFailure());
    }
    if (stored.result.end != UpdateEnd::Updated || cancel.load())
        return stored;
    // The way to read, as the list's own reload opens the file.
    db::Database reader;
    if (reader.open(path, db::Sharing::Exclusive, db::Access::ReadOnly))
        stored.listRows = readStationListRows(reader);
    (void)reader.close();
    return stored;
}

} // namespace

QString DownloadTextHttp(const QString &url, const std::atomic<bool> *cancel)
{
    const std::optional<QByteArray> body = net::getStatus200(url, {net::TextBodyCap, cancel});
    return body ? QString::fromLatin1(*body) : QString();
}

CatalogueUpdateJob::CatalogueUpdateJob(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<UpdateResult>();
}

CatalogueUpdateJob::~CatalogueUpdateJob()
{
    if (m_cancel)
        m_cancel->store(true);
    joinWorker();
}

void CatalogueUpdateJob::start(const QString &address, const QString &storedRevision)
{
    m_storedRevision = storedRevision;
    startWorker([address](const std::atomic<bool> &cancel) { return downloadAndRead(address, cancel); });
}

void CatalogueUpdateJob::startWithText(QString text, const QString &storedRevision)
{
    m_storedRevision = storedRevision;
    startWorker([text = std::move(text)](const std::atomic<bool> &cancel) { return readText(text, cancel); });
}

std::optional<StationListModel::Storage> CatalogueUpdateJob::takeListRows()
{
    return std::exchange(m_listRows, std::nullopt);
}

void CatalogueUpdateJob::startWorker(std::function<Download(const std::atomic<bool> &)> work)
{
    if (m_running)
        return;
    m_running = true;
    m_listRows.reset();
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    const quint64 run = ++m_run;
    m_worker = std::thread([this, run, cancel = m_cancel, work = std::move(work)] {
        auto download = std::make_shared<Download>(work(*cancel));
        // The destructor joins this thread, so the object is still there;
        // a call still queued when it goes is dropped with it.
        QMetaObject::invokeMethod(
            this, [this, run, download] {
                if (run == m_run)
                    downloadDone(download);
            },
            Qt::QueuedConnection);
    });
}

void CatalogueUpdateJob::downloadDone(const std::shared_ptr<Download> &download)
{
    joinWorker();
    Q_EMIT downloadEnded();
    if (!m_running)
        return; // ended from a slot of downloadEnded
    switch (download->kind) {
    case Download::Kind::Failed:
        end({UpdateEnd::DownloadFailed, db::Failure::None});
        return;
    case Download::Kind::NotAnUpdateFile:
        end({UpdateEnd::NotAnUpdateFile, db::Failure::None});
        return;
    case Download::Kind::Cancelled:
        end({UpdateEnd::Cancelled, db::Failure::None});
        return;
    case Download::Kind::Read:
        break;
    }
    if (m_cancel->load()) {
        end({UpdateEnd::Cancelled, db::Failure::None});
        return;
    }
    m_hold = std::make_unique<SharedPairHold>();
    if (!m_hold->holds()) {
        m_hold.reset();
        end(writeFailed(db::Failure::Locked));
        return;
    }
    const quint64 run = m_run;
    const qsizetype lines = download->file->lineCount();
    m_worker = std::thread([this, run, lines, path = databasePath(), stored = m_storedRevision,
                            file = std::move(*download->file), cancel = m_cancel] {
        const auto reached = [this, run, lines](qsizetype line) {
            QMetaObject::invokeMethod(
                this, [this, run, line, lines] {
                    if (run == m_run)
                        Q_EMIT lineReached(line, lines);
                },
                Qt::QueuedConnection);
        };
        auto result = std::make_shared<Stored>(storeFile(path, file, stored, *cancel, reached));
        QMetaObject::invokeMethod(
            this, [this, run, result] {
                if (run == m_run)
                    storeDone(std::move(*result));
            },
            Qt::QueuedConnection);
    });
}

void CatalogueUpdateJob::storeDone(Stored stored)
{
    joinWorker();
    m_hold.reset();
    m_listRows = std::move(stored.listRows);
    end(stored.result);
}

void CatalogueUpdateJob::end(UpdateResult result)
{
    m_running = false;
    Q_EMIT finished(result);
}

void CatalogueUpdateJob::cancel()
{
    if (m_running)
        m_cancel->store(true);
}

void CatalogueUpdateJob::cancelAndWait()
{
    if (!m_running)
        return;
    m_cancel->store(true);
    joinWorker();
    ++m_run; // what the worker posted before it ended is dropped
    m_hold.reset();
    end({UpdateEnd::Cancelled, db::Failure::None});
}

void CatalogueUpdateJob::joinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

} // namespace tonvista
