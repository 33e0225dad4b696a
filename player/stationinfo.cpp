#include "player/stationinfo.h"

#include "platform/net/httpget.h"
#include "player/codetables.h"
#include "player/paths.h"

#include <QLabel>
#include <QMetaObject>

namespace tonvista {
namespace {

void showFlag(QLabel *image, const QPixmap &flag, QStringView germanName)
{
    if (!image)
        return;
    image->setPixmap(flag);
    image->setToolTip(germanName.toString());
}

} // namespace

void ShowPicture(QLabel *image, const PictureResult &picture)
{
    if (!image)
        return;
    if (picture && !picture->isNull())
        image->setPixmap(QPixmap::fromImage(*picture));
    else
        image->clear();
}

void ShowStationInfo(const StationInfoPanel &panel, const QString &country,
                     const QString &language, const QString &picture)
{
    // An unknown code keeps what the flag showed before.
    if (const std::optional<int> row = findCountryRow(country))
        showFlag(panel.imgLand, countryFlag(*row), CountryCodeTable[static_cast<size_t>(*row)].germanName);
    if (const std::optional<int> row = findLanguageRow(language))
        showFlag(panel.imgSprache, languageFlag(*row), LanguageCodeTable[static_cast<size_t>(*row)].pictureKey);
    if (panel.Image1)
        StationPictureFetch::of(panel.Image1).show(picture);
}

StationPictureFetch::StationPictureFetch(QLabel *image)
    : QObject(image)
    , m_image(image)
{
}

StationPictureFetch::~StationPictureFetch()
{
    cancelAll();
    for (Job &job : m_jobs) {
        if (job.thread.joinable())
            job.thread.join();
    }
}

StationPictureFetch &StationPictureFetch::of(QLabel *image)
{
    auto *fetch = image->findChild<StationPictureFetch *>(QString(), Qt::FindDirectChildrenOnly);
    if (!fetch)
        fetch = new StationPictureFetch(image);
    return *fetch;
}

void StationPictureFetch::show(const QString &picture)
{
    ++m_generation;
    cancelAll();
    // Neither way can fetch what is no web address: no thread for that.
    if (net::isWebAddress(picture))
        startJob(picture);
    else
        showWithoutFetch(picture);
}

bool StationPictureFetch::busy() const
{
    for (const Job &job : m_jobs) {
        if (job.generation == m_generation)
            return true;
    }
    return false;
}

void StationPictureFetch::startJob(const QString &address)
{
    Job &job = m_jobs.emplace_back();
    job.generation = m_generation;
    job.thread = std::thread([this, generation = job.generation, cancel = job.cancel, address] {
        const std::optional<FetchedPicture> picture = DownloadStationPicture(address, cancel.get());
        // The destructor joins this thread, so the object is still there;
        // a call still queued when it goes is dropped with it.
        QMetaObject::invokeMethod(
            this, [this, generation, address, picture] { finish(generation, address, picture); },
            Qt::QueuedConnection);
    });
}

void StationPictureFetch::finish(quint64 generation, const QString &address,
                                 const std::optional<FetchedPicture> &picture)
{
    for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it) {
        if (it->generation == generation) {
            it->thread.join(); // it has posted this call as its last step
            m_jobs.erase(it);
            break;
        }
    }
    if (generation != m_generation) {
        Q_EMIT fetchEnded(false);
        return;
    }
    if (picture && StoreFetchedPicture(*picture)) {
        // A fetched body that is no picture leaves the image blank.
        ShowPicture(m_image, LoadPictureFile(PictureCacheFile()).picture);
    } else {
        showWithoutFetch(address);
    }
    Q_EMIT fetchEnded(true);
}

void StationPictureFetch::showWithoutFetch(const QString &picture)
{
    const LoadedPicture own = LoadPictureFile(picture);
    ShowPicture(m_image, own.picture);
    if (!own.errorText.isEmpty())
        ShowPicture(m_image, LoadPictureFile(DefaultStationPicture()).picture);
}

void StationPictureFetch::cancelAll()
{
    for (Job &job : m_jobs)
        job.cancel->store(true);
}

} // namespace tonvista
