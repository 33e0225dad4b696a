#pragma once

#include "player/pictureloader.h"
#include "player/webdownload.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <list>
#include <memory>
#include <optional>
#include <thread>

class QLabel;

namespace tonvista {

// The main window's controls the station info panel works on.
struct StationInfoPanel
{
    QLabel *imgLand = nullptr;    // country flag, tooltip the German country name
    QLabel *imgSprache = nullptr; // language flag, tooltip the German language name
    QLabel *Image1 = nullptr;     // station picture
};

// Shows the country and language flags of the code tables (an unknown code
// leaves its flag as it was) and then the station's picture. A picture on
// the web is fetched off the window thread (StationPictureFetch), so the
// window keeps answering while it downloads; the image keeps what it showed
// until the fetch ends.
void ShowStationInfo(const StationInfoPanel &panel, const QString &country,
                     const QString &language, const QString &picture);

// Shows a picture result in an image; no picture and the empty one blank it.
void ShowPicture(QLabel *image, const PictureResult &picture);

// The station pictures of one image. show() asks for a station's picture;
// the newest request wins: a fetch that a later show() overtook is
// cancelled and its result dropped unseen, leaving the one cache file to
// the newer station. The cache file is written and read on the window
// thread only; the worker threads only download.
class StationPictureFetch final : public QObject
{
    Q_OBJECT

public:
    // The image's own, made on first use; it lives as long as the image.
    [[nodiscard]] static StationPictureFetch &of(QLabel *image);
    // Cancels every fetch still running and waits for its thread.
    ~StationPictureFetch() override;

    // The picture steps of ShowStationInfo for an address or a local path.
    void show(const QString &picture);
    // True while a fetch runs whose result would still be shown.
    [[nodiscard]] bool busy() const;

Q_SIGNALS:
    // A fetch's result was handled: shown, or dropped as overtaken.
    void fetchEnded(bool shown);

private:
    explicit StationPictureFetch(QLabel *image);

    struct Job
    {
        quint64 generation = 0;
        std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
        std::thread thread;
    };

    void startJob(const QString &address);
    void finish(quint64 generation, const QString &address, const std::optional<FetchedPicture> &picture);
    void showWithoutFetch(const QString &picture);
    void cancelAll();

    QLabel *m_image;
    quint64 m_generation = 0;
    std::list<Job> m_jobs;
};

} // namespace tonvista
