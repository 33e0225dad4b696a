#include "player/stationinfo.h"

#include "player/paths.h"
#include "player/webdownload.h"

#include <QLabel>

namespace tonvista {
namespace {

void showCode(QLabel *image, const CodeLookup &find, const QString &code)
{
    if (!image || !find)
        return;
    const std::optional<CodeTableEntry> entry = find(code);
    if (!entry)
        return; // an unknown code keeps what the flag showed before
    image->setPixmap(entry->flag);
    image->setToolTip(entry->germanName);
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
    showCode(panel.imgLand, panel.findCountry, country);
    showCode(panel.imgSprache, panel.findLanguage, language);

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
