#include "services/stationeditorpicture.h"

#include "platform/controls/sevtext.h"
#include "platform/shell/messagebox.h"
#include "platform/shell/shell.h"
#include "player/paths.h"
#include "player/pictureloader.h"
#include "player/stationinfo.h"
#include "player/webdownload.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace tonvista {

namespace {

const QString PictureErrorTitle = u"Fehler beim Einlesen der Bilddatei!"_s;

// The fetched picture when the text is an address that brought one, else
// the text loaded as a file.
LoadedPicture fetchOrLoad(const QString &pathOrAddress)
{
    if (FetchStationPicture(pathOrAddress))
        return LoadPictureFile(PictureCacheFile());
    return LoadPictureFile(pathOrAddress);
}

// The folder itself when it exists, else the nearest folder above it that
// does, else the home folder. A folder that does not exist would put its
// name into the dialog's file-name field.
QString existingFolderOf(const QString &folder)
{
    if (!folder.isEmpty() && QDir::isAbsolutePath(folder)) {
        for (QString path = QDir::cleanPath(folder);;) {
            if (QFileInfo(path).isDir())
                return path;
            const QString parent = QFileInfo(path).path();
            if (parent == path)
                break;
            path = parent;
        }
    }
    return QDir::homePath();
}

} // namespace

QString choosePictureFile(QWidget *parent)
{
    QFileDialog dialog(parent, u"Bild-Datei hinzufügen"_s,
                       existingFolderOf(GetSpecialFolderPath(int(shell::SpecialFolder::Pictures))),
                       u"Bild Dateien (*.BMP *.JPG *.GIF)"_s);
    // Qt's own dialog on every desktop: its filter takes "logo.jpg" as well
    // as "LOGO.JPG", which not every native dialog does.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

StationPictureFields::StationPictureFields(QWidget *window, sevText *txtSenderBild, QLabel *image1)
    : m_window(window)
    , m_path(txtSenderBild)
    , m_image(image1)
{
}

void StationPictureFields::choosePicture()
{
    const QString file = choosePictureFile(m_window);
    if (file.isEmpty() || !m_path)
        return;
    m_path->setText(file);
    previewPicture();
}

void StationPictureFields::checkPicture()
{
    if (!m_path)
        return;
    if (m_path->text().size() < 6) {
        refuse(u"Geben Sie bitte einen gültigen Pfad bzw. URL zur Bilddatei ein."_s);
        return;
    }
    previewPicture();
}

void StationPictureFields::previewPicture()
{
    if (!m_path)
        return;
    const LoadedPicture loaded = fetchOrLoad(m_path->text());
    ShowPicture(m_image, loaded.picture);
    if (!loaded.errorText.isEmpty())
        refuse(loaded.errorText);
}

void StationPictureFields::showActivatedPicture(PathFallback fallback)
{
    const QString text = m_path ? m_path->text() : QString();
    if (FetchStationPicture(text)) {
        ShowPicture(m_image, LoadPictureFile(PictureCacheFile()).picture);
        return;
    }
    if (fallback == PathFallback::TryPath) {
        const LoadedPicture loaded = LoadPictureFile(text);
        if (loaded.errorText.isEmpty()) {
            ShowPicture(m_image, loaded.picture);
            return;
        }
    }
    ShowPicture(m_image, LoadPictureFile(DefaultStationPicture()).picture);
}

void StationPictureFields::refuse(const QString &text)
{
    (void)shell::MsgBox(m_window, text, PictureErrorTitle, shell::MessageIcon::Warning);
    if (!m_path)
        return;
    m_path->setFocus();
    if (QLineEdit *edit = m_path->lineEdit())
        edit->selectAll();
}

} // namespace tonvista
