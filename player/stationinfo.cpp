#include "player/stationinfo.h"

#include "player/codetables.h"
#include "player/paths.h"
#include "player/webdownload.h"

#include <QLabel>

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

    if (FetchStationPicture(picture)) {
        // A fetched body that is no picture leaves the image blank.
        ShowPicture(panel.Image1, LoadPictureFile(PictureCacheFile()).picture);
        return;
    }
    const LoadedPicture own = LoadPictureFile(picture);
    ShowPicture(panel.Image1, own.picture);
    if (!own.errorText.isEmpty())
        ShowPicture(panel.Image1, LoadPictureFile(DefaultStationPicture()).picture);
}

} // namespace tonvista
