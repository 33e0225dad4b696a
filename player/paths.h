#pragma once

#include <QString>
#include <QStringList>

namespace tonvista {

// The program-wide paths, set once by the start-up and never changed after.
// Folders end with "/".
struct ProgramPaths {
    QString DataFolder;
    QString SystemFolder;
    QString DatabasePath;
    QString DefaultDatabasePath;
    QString ListUpdateUrl;
    QString VersionUrl;
    QString PictureFolder;
    QString RecordingsFolder;
};

[[nodiscard]] ProgramPaths &paths();

// Fills paths() from the user's documents folder, the program folder and the
// product site's host settings.
void buildProgramPaths();

[[nodiscard]] QString PictureCacheFile();
[[nodiscard]] QString DefaultStationPicture();

[[nodiscard]] QString GetSpecialFolderPath(int folderNumber);
[[nodiscard]] bool FileExists(const QString &path);
[[nodiscard]] bool DirectoryExists(const QString &path);

// The two hosts of the product web site, settings in the section "Web":
// "SiteHost" serves the root and the fault report page, "ServiceHost" the
// update and version texts, the download and help pages and the mail service.
// A value with a scheme (http://127.0.0.1:8080) is taken as it stands, a bare
// host gets "https://". Returned without a trailing "/".
[[nodiscard]] QString productSiteBase();
[[nodiscard]] QString productServiceBase();
// The same rule for any host setting of the section "Web".
[[nodiscard]] QString webHostBase(const QString &key, const QString &defaultHost);

// "Alle", the 146 genre names and a trailing empty element (148 in all).
[[nodiscard]] const QStringList &GenreList();

// The per-user settings the start-up and the close step use.
namespace UserSettings {
inline constexpr auto Section = "Allgemein";
inline constexpr auto AktNr = "AktNr";
inline constexpr auto Booster = "Booster";
} // namespace UserSettings

} // namespace tonvista
