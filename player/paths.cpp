#include "player/paths.h"

#include "platform/shell/settingsstore.h"
#include "platform/shell/shell.h"

#include <QFileInfo>

namespace tonvista {

namespace {
constexpr auto WebSection = "Web";
// Never resolves, so no default can reach a site somebody else owns.
constexpr auto DefaultHost = "tonvista.invalid";

QString hostBase(const char *key)
{
    return webHostBase(QLatin1String(key), QLatin1String(DefaultHost));
}
} // namespace

QString webHostBase(const QString &key, const QString &defaultHost)
{
    QString host = shell::GetSetting(QLatin1String(WebSection), key, defaultHost).trimmed();
    if (host.isEmpty())
        host = defaultHost;
    if (!host.contains(u"://"))
        host.prepend(u"https://");
    while (host.endsWith(u'/'))
        host.chop(1);
    return host;
}

ProgramPaths &paths()
{
    static ProgramPaths p;
    return p;
}

void buildProgramPaths()
{
    ProgramPaths &p = paths();
    const QString program = shell::programFolder();
    p.DataFolder = GetSpecialFolderPath(5) + u"/Tonvista/";
    p.SystemFolder = GetSpecialFolderPath(37);
    p.DatabasePath = p.DataFolder + u"list.tvl";
    p.DefaultDatabasePath = program + u"/listdefault.tvl";
    p.ListUpdateUrl = productServiceBase() + u"/listupdate.txt";
    p.VersionUrl = productServiceBase() + u"/version.txt";
    p.PictureFolder = p.DataFolder;
    p.RecordingsFolder = p.DataFolder + u"Aufnahmen/";
}

QString PictureCacheFile()
{
    return paths().PictureFolder + u"bild.jpeg";
}

QString DefaultStationPicture()
{
    return shell::programFolder() + u"/icon.png";
}

QString GetSpecialFolderPath(int folderNumber)
{
    return shell::specialFolderPath(folderNumber);
}

bool FileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

bool DirectoryExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    return QFileInfo(path).isDir();
}

QString productSiteBase()
{
    return hostBase("SiteHost");
}

QString productServiceBase()
{
    return hostBase("ServiceHost");
}

const QStringList &GenreList()
{
    static const QStringList list = [] {
        const QString text = QStringLiteral("Alle|")
            + QStringLiteral("00s|50s|60s|70s|80s|90s|Acapella|Acid Punk|Acoustic|Album Rock|Alternative|Alternative Rock|Ambient|Avantgarde|Ballad|Bass|Beat|Bebob|Big Band|Black Metal|Bluegrass|Blues|BritPop|Cabaret|Celtic|Chanson|Charts|Chillout|Chorus|Christian|Christian Rock|Classic Hits|Classic Rock|Classical|Club|Club-House|Comedy|Country|Cult|Dance|Death Metal|Disco|Duet|Electro|Ethnic|Eurodance|Euro-House|Euro-Techno|Evergreen|Film Musik|Folk|Folklore|Folk-Rock|Funk|Fussball|Gospel|Gothic|Gothic Rock|Grunge|Hard Rock|Hardcore|Heavy Metal|Hip-Hop|Hits|H\u00f6rspiel|House|Humour|Independent|Indie|Indie Rock|Industrial|Info|Instrumental|Instrumental Pop|Instrumental Rock|Italo|Jazz|Jazz/Funk|Jungle|Kids|Klassik|Kultur|Latin|Live Music|Lounge|Love Songs|Maxi Versions|Meditative|Merengue|Metal|Misc|Musical|National Folk|New Age|New Wave|News|Oldies|Opera|Other|Party Music|Politik|Polka|Pop|Power Ballad|Progressive Rock|Psychadelic|Psychedelic Rock|Punk|Punk Rock|Rap|Rave|Reggae|Retro|Revival|Rhythmic Soul|RnB|Rock|")
            + QStringLiteral("Rock and Roll|Salsa|Samba|Satire|Schlager|Service|Slow Jam|Slow Rock|Soft Rock|Soul|Sound Clip|Soundtrack|Sport|Student|Swing|Symphonic Rock|Synthpop|Tango|Techno|Thrash Metal|Top 1000|Top 2000|Top 40|Trance|Urban|Various|Vocal|Volksmusik|Wissen|");
        return text.split(u'|');
    }();
    return list;
}

} // namespace tonvista
