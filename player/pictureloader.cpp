#include "player/pictureloader.h"

#include "engine/ansitext.h"

#include <QFileInfo>
#include <QImageReader>

#include <array>
#include <exception>

using namespace Qt::StringLiterals;

namespace tonvista {
namespace {

// Status codes a decode can end with (numbered as the status table).
enum StatusCode : int {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    Win32Error = 7,
    FileNotFound = 10,
    AccessDenied = 12,
    UnknownImageFormat = 13,
};

enum class Decoder { SystemLoader, ByContent, None };

Decoder decoderFor(const QString &path)
{
    const QString lower = path.toLower();
    const QString last4 = lower.right(4);
    const QString last5 = lower.right(5);
    for (const char16_t *ext : {u".bmp", u".dib", u".rle", u".ico", u".cur", u".emf", u".wmf"}) {
        if (last4 == QStringView(ext))
            return Decoder::SystemLoader;
    }
    for (const char16_t *ext : {u".gif", u".png", u".tif", u".jpe", u".jpg"}) {
        if (last4 == QStringView(ext))
            return Decoder::ByContent;
    }
    for (const char16_t *ext : {u".tiff", u".jpeg", u".jfif"}) {
        if (last5 == QStringView(ext))
            return Decoder::ByContent;
    }
    return Decoder::None;
}

QImage decodeByContent(const QString &path, QImageReader::ImageReaderError *error)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    *error = reader.error();
    return image;
}

int statusOf(QImageReader::ImageReaderError error, const QString &path)
{
    switch (error) {
    case QImageReader::FileNotFoundError:
        return FileNotFound;
    case QImageReader::DeviceError:
        return QFileInfo(path).isReadable() ? Win32Error : AccessDenied;
    case QImageReader::UnsupportedFormatError:
        return UnknownImageFormat;
    case QImageReader::InvalidDataError:
        return InvalidParameter;
    case QImageReader::UnknownError:
        break;
    }
    return GenericError;
}

// Bitmaps, icons and cursors; metafiles have no decoder here and fail.
PictureResult loadThroughSystemLoader(const QString &path)
{
    const QString lower = path.toLower();
    if (lower.endsWith(u".emf"_s) || lower.endsWith(u".wmf"_s))
        return std::nullopt;
    QImageReader::ImageReaderError error{};
    QImage image = decodeByContent(path, &error);
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace

QString GdiPlusStatusText(int code)
{
    static const std::array<QString, 21> texts = {
        QString(),
        u"fehlerhafte Initialisierung"_s,
        u"Ungeeigneter Parameter"_s,
        u"Speichermangel"_s,
        u"GDIPlus ist noch beschäftigt"_s,
        u"Buffer zu klein"_s,
        QString(),
        u"Windows32-Fehler"_s,
        u"Falscher interner Zustand"_s,
        u"Abbruch der Operation"_s,
        u"Datei nicht gefunden"_s,
        u"Wert-Überlauf"_s,
        u"Zugriff verweigert"_s,
        u"unbekanntes Bildformat"_s,
        QString(),
        QString(),
        QString(),
        u"GDIPlus-Version wird nicht unterstützt"_s,
        u"Keine GDIPlus-Verbindung"_s,
        u"Eigenschaft nicht gefunden"_s,
        u"Eigenschaft wird nicht unterstützt"_s,
    };
    if (code < 1 || code > 20)
        return QString();
    return texts[static_cast<size_t>(code)];
}

QString GdiPlusFailureText(const QString &firstLine, int code)
{
    return firstLine + u"\r\n"_s + GdiPlusStatusText(code);
}

PictureResult PictureFromBitmap(const QImage &bitmap)
{
    if (bitmap.isNull())
        return std::nullopt;
    return bitmap;
}

LoadedPicture LoadPictureGdiPlus(const QString &path)
{
    LoadedPicture loaded;
    QImageReader::ImageReaderError error{};
    const QImage bitmap = decodeByContent(path, &error);
    if (bitmap.isNull()) {
        loaded.errorText = GdiPlusFailureText(u"Bitmap kann nicht aus Bild-Datei erstellt werden"_s,
                                              statusOf(error, path));
        return loaded;
    }
    // Transparent pixels are laid over transparent black, as the display
    // bitmap the window shows expects them.
    const QImage handle = bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (handle.isNull()) {
        loaded.errorText = GdiPlusFailureText(u"Bitmap-Handle kann nicht erzeugt werden"_s, OutOfMemory);
        return loaded;
    }
    loaded.picture = PictureFromBitmap(handle);
    if (!loaded.picture)
        loaded.errorText = u"Bitmap kann nicht aus Handle erstellt werden"_s;
    return loaded;
}

LoadedPicture LoadPictureFile(const QString &rawPath)
{
    LoadedPicture loaded;
    try {
        const QString path = TrimSpaces(rawPath);
        if (path.isEmpty()) {
            loaded.picture = QImage();
            return loaded;
        }
        if (path.size() < 5) {
            loaded.errorText = u"Ungeeigneter Dateiname"_s;
            return loaded;
        }
        const QFileInfo info(path);
        if (!info.isFile()) {
            loaded.errorText = u"Datei nicht vorhanden/verfügbar"_s;
            return loaded;
        }
        if (info.size() < 10) {
            loaded.errorText = u"Leere Datei"_s;
            return loaded;
        }
        switch (decoderFor(path)) {
        case Decoder::None:
            loaded.errorText = u"Bildformat wird nicht unterstützt"_s;
            return loaded;
        case Decoder::SystemLoader:
            loaded.picture = loadThroughSystemLoader(path);
            if (!loaded.picture)
                loaded.errorText = u"Laden des Bildes scheitert (Loadpicture)"_s;
            return loaded;
        case Decoder::ByContent:
            return LoadPictureGdiPlus(path);
        }
    } catch (const std::exception &error) {
        loaded.errorText = QString::fromLocal8Bit(error.what());
    }
    return loaded;
}

} // namespace tonvista
