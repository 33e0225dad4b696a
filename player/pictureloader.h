#pragma once

#include <QImage>
#include <QString>

#include <optional>

// Loading station pictures from files. Loading never throws: every failure
// comes back as a German text for the caller to show or to pass over.
namespace tonvista {

// std::nullopt is no picture; a null QImage is the empty picture that an
// empty path gives. Both leave an image blank.
using PictureResult = std::optional<QImage>;

struct LoadedPicture
{
    PictureResult picture;
    QString errorText; // "" when the picture was loaded or the path was empty
};

// Trims the path, checks name, existence and size, picks the decoder by the
// extension (".bmp .dib .rle .ico .cur .emf .wmf" through the system loader,
// ".gif .png .tif .tiff .jpe .jpg .jpeg .jfif" by content) and decodes.
[[nodiscard]] LoadedPicture LoadPictureFile(const QString &path);

// Decodes the file by its content, whatever its name says.
[[nodiscard]] LoadedPicture LoadPictureGdiPlus(const QString &path);

// The picture shown for a decoded bitmap; nothing for a null bitmap.
[[nodiscard]] PictureResult PictureFromBitmap(const QImage &bitmap);

// German text of a decoder status code 1 to 20; "" for any other code.
[[nodiscard]] QString GdiPlusStatusText(int code);

// A failure's first line, CR LF, and the status text of code.
[[nodiscard]] QString GdiPlusFailureText(const QString &firstLine, int code);

} // namespace tonvista
