#include "services/catalogueupdatejob.h"

#include "platform/db/catalogueschema.h"
#include "platform/net/httpget.h"
#include "engine/database.h"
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
} // namespace detail

namespace {

using Download = detail::CatalogueDownload;

// Shorter texts are a failed download or an empty answer.
constexpr qsizetype MinimumUpdateText = 100;

// How often the progress count may change on the screen.
constexpr qint64 ProgressFrameMs = 16;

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

// The store worker's way through the file on its own connection.
class LineWriter final
{
public:
    LineWriter(db::Database &database, const CatalogueUpdateFile &file, const std::atomic<bool> &cancel,
               std::function<void(qsizetype)> reached)
        : m_database(database)
        , m_file(file)
        , m_cancel(cancel)
        , m_reached(std::move(reached))
    {
    }

    // Every station line in file order, committed in slices of at most
    // CommitSliceMs; the list's indexes whole again however that ended.
    [[nodiscard]] UpdateResult run()
    {
        UpdateResult result = writeLines();
        if (!m_indexesOut)
            return result;
        if (result.end == UpdateEnd::WriteFailed)
            (void)m_database.execute(u"ROLLBACK"_s); // the indexes are made outside the failed slice
        if (!db::catalogue_form::createListIndexes(m_database) && result.end != UpdateEnd::WriteFailed)
            result = writeFailed(m_database.lastFailure());
        return result;
    }

private:
    UpdateResult failed() const { return writeFailed(m_database.lastFailure()); }

    UpdateResult writeLines()
    {
        db::RowUpdate row;
        if (!row.prepare(m_database, u"liste"_s, u"nr"_s,
                         {u"SenderName"_s, u"SenderUrl"_s, u"Genre"_s, u"Land"_s, u"Ort"_s, u"Sprache"_s,
                          u"Bitrate"_s, u"SenderLink"_s, u"SenderBild"_s, u"standard"_s})
            || !m_database.execute(u"BEGIN"_s))
            return failed();

        const qsizetype total = m_file.lineCount();
        QElapsedTimer slice;
        slice.start();
        QElapsedTimer shown;
        qint64 written = 0;
        for (qsizetype i = 1; i <= total; ++i) {
            if (m_cancel.load()) {
                if (!m_database.execute(u"COMMIT"_s))
                    return failed();
                return {UpdateEnd::Cancelled, db::Failure::None};
            }
            if (i == 1 || i == total || shown.elapsed() >= ProgressFrameMs) {
                m_reached(i);
                shown.start();
            }
            if (const std::optional<CatalogueStationLine> line = m_file.stationLine(i)) {
                // A line whose number names no row changes nothing and is passed over.
                const qint64 changed = row.run(int(line->nr), {line->SenderName, line->SenderUrl, line->Genre,
                                                               line->Land, line->Ort, line->Sprache, line->Bitrate,
                                                               line->SenderLink, line->SenderBild, true});
                if (changed < 0)
                    return failed(); // the open slice is rolled back
                written += changed;
            }
            if (slice.elapsed() >= CatalogueUpdateJob::CommitSliceMs && !nextSlice(i, written, total))
                return failed();
            if (slice.elapsed() >= CatalogueUpdateJob::CommitSliceMs)
                slice.restart();
        }
        if (!m_database.execute(u"COMMIT"_s))
            return failed();
        return {UpdateEnd::Updated, db::Failure::None};
    }

    bool nextSlice(qsizetype linesDone, qint64 written, qsizetype total)
    {
        if (!m_database.execute(u"COMMIT"_s))
            return false;
        if (!m_indexesOut && worthRebuildingIndexes(linesDone, written, total)) {
            m_indexesOut = true;
            if (!db::catalogue_form::dropListIndexes(m_database, {}))
                return false;
        }
        return m_database.execute(u"BEGIN"_s);
    }

    db::Database &m_database;
    const CatalogueUpdateFile &m_file;
    const std::atomic<bool> &m_cancel;
    std::function<void(qsizetype)> m_reached;
    bool m_indexesOut = false;
};

// Written last, so an update broken off before runs again.
UpdateResult storeRevision(const QString &path, const CatalogueUpdateFile &file)
{
    db::Database database;
    if (!database.open(path, db::Sharing::Shared, db::Access::Writable))
        return writeFailed(database.lastFailure());
    db::Recordset rs;
    const bool ok = rs.open(database, QString::fromUtf16(SettingsRowQuery), db::RecordsetKind::Updatable)
                    && !rs.isEof() && rs.edit() && rs.setValue(u"Datum", file.date())
                    && rs.setValue(u"Revision", file.revision()) && rs.update();
    const db::Failure cause = database.lastFailure();
    rs.close();
    if (!database.close() || !ok)
        return writeFailed(cause);
    return {UpdateEnd::Updated, db::Failure::None};
}

UpdateResult storeFile(const QString &path, const CatalogueUpdateFile &file, const QString &storedRevision,
                       const std::atomic<bool> &cancel, std::function<void(qsizetype)> reached)
{
    UpdateResult result;
    {
        db::Database database;
        if (!database.open(path, db::Sharing::Shared, db::Access::Writable))
            return writeFailed(database.lastFailure());
        if (file.revision() == storedRevision)
            return {UpdateEnd::NoNewUpdate, db::Failure::None};
        result = LineWriter(database, file, cancel, std::move(reached)).run();
        if (!database.close() && result.end == UpdateEnd::Updated)
            result = writeFailed(database.lastFailure());
    }
    if (result.end != UpdateEnd::Updated)
        return result;
    return storeRevision(path, file);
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

void CatalogueUpdateJob::startWorker(std::function<Download(const std::atomic<bool> &)> work)
{
    if (m_running)
        return;
    m_running = true;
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
        const UpdateResult result = storeFile(path, file, stored, *cancel, reached);
        QMetaObject::invokeMethod(
            this, [this, run, result] {
                if (run == m_run)
                    storeDone(result);
            },
            Qt::QueuedConnection);
    });
}

void CatalogueUpdateJob::storeDone(UpdateResult result)
{
    joinWorker();
    m_hold.reset();
    end(result);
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
