#include "player/frmbilder.h"

#include "platform/shell/shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QtDebug>

#include <memory>

using namespace Qt::StringLiterals;

namespace tonvista {

namespace {

struct StoredPicture {
    QString controlName;
    QString fileName;
};

QList<StoredPicture> pictureTable()
{
    QList<StoredPicture> table;
    for (int i = 0; i < frmBilder::LandCount; ++i)
        table.append({u"imgLand(%1)"_s.arg(i), u"imgLand-%1.gif"_s.arg(i)});
    for (const auto name : {u"imgSprache", u"imgYes", u"imgNo", u"imgUp", u"imgDown", u"imgEdit",
                            u"imgDel", u"imgSync", u"imgPlay", u"imgRecIn", u"imgRecAkt"}) {
        const QString control = QString::fromUtf16(name);
        table.append({control, control + u".gif"_s});
    }
    table.append({u"imgStop"_s, u"imgStop.bmp"_s});
    table.append({u"imgBewertung(0)"_s, u"imgBewertung-0.bmp"_s});
    for (int i = 0; i < frmBilder::FestsenderCount; ++i)
        table.append({u"imgFestsender(%1)"_s.arg(i), u"imgFestsender-%1.bmp"_s.arg(i)});
    return table;
}

// The one store. Unloaded by the shut-down, or by the application's end at the latest.
std::unique_ptr<frmBilder> s_instance;

} // namespace

frmBilder::frmBilder()
{
    setObjectName(u"frmBilder"_s);
    const QDir folder(pictureFolder());
    for (const StoredPicture &entry : pictureTable()) {
        QPixmap pixmap(folder.filePath(entry.fileName));
        if (pixmap.isNull())
            qWarning("frmBilder: picture %s is missing", qPrintable(folder.filePath(entry.fileName)));
        m_pictures.insert(entry.controlName, pixmap);
    }
}

frmBilder &frmBilder::instance()
{
    if (!s_instance) {
        s_instance.reset(new frmBilder);
        // Top-level widgets outlive nothing: drop the store while the application still exists.
        static const bool hooked = [] {
            qAddPostRoutine(&frmBilder::unload);
            return true;
        }();
        Q_UNUSED(hooked);
    }
    return *s_instance;
}

bool frmBilder::isLoaded()
{
    return s_instance != nullptr;
}

void frmBilder::unload()
{
    s_instance.reset();
}

QString frmBilder::pictureFolder()
{
    return shell::programFolder() + u"/resources/pictures"_s;
}

QStringList frmBilder::controlNames()
{
    QStringList names;
    for (const StoredPicture &entry : pictureTable())
        names.append(entry.controlName);
    return names;
}

QPixmap frmBilder::picture(const QString &controlName) const
{
    return m_pictures.value(controlName);
}

QPixmap frmBilder::imgLand(int index) const
{
    return picture(u"imgLand(%1)"_s.arg(index));
}

QPixmap frmBilder::imgBewertung(int index) const
{
    return picture(u"imgBewertung(%1)"_s.arg(index));
}

QPixmap frmBilder::imgFestsender(int index) const
{
    return picture(u"imgFestsender(%1)"_s.arg(index));
}

} // namespace tonvista
