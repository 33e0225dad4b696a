#pragma once

// The picture chooser, the picture check and the preview of the station
// editor, which the add-own-station dialog has in the same form.

#include <QString>

class QLabel;
class QWidget;

namespace tonvista {

class sevText;

// The pictures folder, "Bild-Datei hinzufügen" and the one filter "Bild
// Dateien" (BMP, JPG, GIF in either case). Empty when cancelled.
[[nodiscard]] QString choosePictureFile(QWidget *parent);

class StationPictureFields final
{
public:
    // window owns the message boxes; txtSenderBild holds the path or
    // address, Image1 shows the picture.
    StationPictureFields(QWidget *window, sevText *txtSenderBild, QLabel *image1);

    // btnBild: the chosen file's path into the field, then the preview.
    void choosePicture();
    // btnPictureGo: a text of fewer than 6 characters is refused with a
    // message; else the preview.
    void checkPicture();
    // The picture of the field's address (fetched into the cache) or path;
    // a picture that cannot be loaded is named in a message box.
    void previewPicture();
    // Each activation: the fetched or loaded picture, silently the default
    // picture instead. The add dialog does not try the text as a path.
    enum class PathFallback { TryPath, DefaultOnly };
    void showActivatedPicture(PathFallback fallback);

private:
    void refuse(const QString &text);

    QWidget *m_window;
    sevText *m_path;
    QLabel *m_image;
};

} // namespace tonvista
