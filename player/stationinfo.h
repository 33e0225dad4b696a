#pragma once

#include "player/pictureloader.h"

#include <QPixmap>
#include <QString>

#include <functional>
#include <optional>

class QLabel;

namespace tonvista {

// What the panel needs of a code table row: the flag and the German name.
struct CodeTableEntry
{
    QPixmap flag;
    QString germanName;
};

// Finds the row whose code equals the text exactly; nothing for an unknown code.
using CodeLookup = std::function<std::optional<CodeTableEntry>(const QString &code)>;

// The main window's controls and paths the station info panel works on.
struct StationInfoPanel
{
    QLabel *imgLand = nullptr;    // country flag, tooltip the German country name
    QLabel *imgSprache = nullptr; // language flag, tooltip the German language name
    QLabel *Image1 = nullptr;     // station picture
    CodeLookup findCountry;
    CodeLookup findLanguage;
};

// Shows the country and language flags and the station's picture, fetched
// into the cache when the picture is a web address. Blocks while fetching.
void ShowStationInfo(const StationInfoPanel &panel, const QString &country,
                     const QString &language, const QString &picture);

// Shows a picture result in an image; no picture and the empty one blank it.
void ShowPicture(QLabel *image, const PictureResult &picture);

} // namespace tonvista
