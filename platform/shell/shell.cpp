#include "platform/shell/shell.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace tonvista::shell {

QString specialFolderPath(int folderNumber)
{
    QString path;
    switch (folderNumber) {
    case static_cast<int>(SpecialFolder::Documents):
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    case static_cast<int>(SpecialFolder::Pictures):
        path = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        break;
    case static_cast<int>(SpecialFolder::System):
        // Our platform libraries live beside the program, not in a system folder.
        path = programFolder();
        break;
    default:
        break;
    }
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

bool openWithShell(const QString &addressOrPath)
{
    if (addressOrPath.isEmpty())
        return false;
    const QFileInfo local(addressOrPath);
    const QUrl url = local.isAbsolute() && local.exists()
                         ? QUrl::fromLocalFile(addressOrPath)
                         : QUrl(addressOrPath, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}

namespace {

QString executableFolder()
{
    QString dir = QCoreApplication::applicationDirPath();
    while (dir.size() > 1 && dir.endsWith(u'/'))
        dir.chop(1);
    return dir;
}

// The installed layout's folder relative to the program file's, when the
// program runs from an installed prefix (its data folder exists); else "".
QString installedFolder(const char *relativeToProgram)
{
    const QString bin = executableFolder();
    const QString data = QDir::cleanPath(bin + u'/' + QLatin1String(TONVISTA_DATA_FROM_BIN));
    if (!QFileInfo(data).isDir())
        return {};
    return QDir::cleanPath(bin + u'/' + QLatin1String(relativeToProgram));
}

} // namespace

QString programFolder()
{
    const QString installed = installedFolder(TONVISTA_DATA_FROM_BIN);
    return installed.isEmpty() ? executableFolder() : installed;
}

QString knobLibraryFolder()
{
    const QString installed = installedFolder(TONVISTA_LIB_FROM_BIN);
    return installed.isEmpty() ? executableFolder() : installed;
}

void beep()
{
    QApplication::beep();
}

} // namespace tonvista::shell
