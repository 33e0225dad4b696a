#pragma once

#include "player/pictureloader.h"

#include <QString>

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
// leaves its flag as it was) and the station's picture, fetched into the
// cache when the picture is a web address. Blocks while fetching.
void ShowStationInfo(const StationInfoPanel &panel, const QString &country,
                     const QString &language, const QString &picture);

// Shows a picture result in an image; no picture and the empty one blank it.
void ShowPicture(QLabel *image, const PictureResult &picture);

} // namespace tonvista
