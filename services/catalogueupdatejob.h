#pragma once

#include "platform/db/database.h"
#include "player/stationlistmodel.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace tonvista {

class SharedPairHold;
namespace detail {
struct CatalogueDownload;
struct CatalogueStored;
}

// How a catalogue update ended.
enum class UpdateEnd {
    Updated,         // every line stored with the revision and date, in one commit
    NoNewUpdate,     // the file has the stored revision: nothing written
    DownloadFailed,  // neither way brought a whole text of 100 characters
    NotAnUpdateFile, // the text reads as no update file
    WriteFailed,     // the catalogue could not be written; it stays as it was
    Cancelled,       // cancel(): the catalogue stays as it was
};

struct UpdateResult
{
    UpdateEnd end = UpdateEnd::Cancelled;
    db::Failure cause = db::Failure::None; // why the write failed
};

// The update's second download way: the body of a 200 answer read as
// ISO-8859-1, "" on anything else (a failed or cancelled download too).
[[nodiscard]] QString DownloadTextHttp(const QString &url, const std::atomic<bool> *cancel = nullptr);

// The catalogue update without a window: downloads the update file, reads
// it and stores its lines with its revision and date, all or nothing, on
// worker threads, while the window thread keeps running. The writes go through a
// connection of the update's own; meanwhile the program's database pair
// counts as held, so every other action fails its open as the program's
// actions do while another holds the file. Lives on the window thread:
// its signals arrive there, in this order.
class CatalogueUpdateJob final : public QObject
{
    Q_OBJECT

public:
    explicit CatalogueUpdateJob(QObject *parent = nullptr);
    // Cancels a running update and waits for its worker.
    ~CatalogueUpdateJob() override;

    // Downloads address (the first way, then the second when the first
    // brings too little) and goes on with the text. storedRevision is the
    // installed catalogue's.
    void start(const QString &address, const QString &storedRevision);
    // The same from a text already in memory: no download.
    void startWithText(QString text, const QString &storedRevision);
    [[nodiscard]] bool isRunning() const { return m_running; }
    // After finished(Updated): the station list's rows as the update left
    // them, read off the window thread (ReloadStationListWith shows them);
    // nothing when they could not be read there.
    [[nodiscard]] std::optional<StationListModel::Storage> takeListRows();

    // Ends a running update soon: a download within about a second, the
    // lines before the next one, nothing of them kept. finished(Cancelled)
    // follows.
    void cancel();
    // cancel() and wait for the worker: finished(Cancelled) has been
    // emitted when this returns. For a shut-down.
    void cancelAndWait();

Q_SIGNALS:
    // The download is over, whether it brought a text or not.
    void downloadEnded();
    // Line i of n is being stored; at the screen's frame rate, the first
    // and the last line always.
    void lineReached(qsizetype line, qsizetype lines);
    void finished(tonvista::UpdateResult result);

private:
    void startWorker(std::function<detail::CatalogueDownload(const std::atomic<bool> &)> work);
    void downloadDone(const std::shared_ptr<detail::CatalogueDownload> &download);
    void storeDone(detail::CatalogueStored stored);
    void end(UpdateResult result);
    void joinWorker();

    QString m_storedRevision;
    bool m_running = false;
    quint64 m_run = 0; // tells a worker's late report from the running one's
    std::shared_ptr<std::atomic<bool>> m_cancel;
    std::thread m_worker;
    std::unique_ptr<SharedPairHold> m_hold;
    std::optional<StationListModel::Storage> m_listRows;
};

} // namespace tonvista

Q_DECLARE_METATYPE(tonvista::UpdateResult)
