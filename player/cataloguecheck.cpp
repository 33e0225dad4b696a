#include "player/cataloguecheck.h"

#include "platform/db/database.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tonvista {
namespace {

using Verdict = CatalogueCheck::Verdict;

bool hasDatabaseHeader(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3", 16);
}

CatalogueCheck damaged(const QString &cause)
{
    return {Verdict::Damaged, cause};
}

} // namespace

CatalogueCheck checkCatalogueFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {Verdict::Missing, u"Die Datei fehlt."_s};
    if (!info.isFile())
        return {Verdict::Unreadable, u"Das ist keine Datei."_s};
    if (!info.isReadable())
        return {Verdict::Unreadable, u"Die Datei darf nicht gelesen werden."_s};
    if (info.size() == 0)
        return damaged(u"Die Datei ist leer."_s);
    if (!hasDatabaseHeader(path))
        return damaged(u"Die Datei ist keine Senderliste."_s);

    db::Database database;
    if (!database.open(path, db::Sharing::Shared, db::Access::ReadOnly))
        return damaged(u"Die Datei ist beschädigt."_s);
    // The check reads each page once: a small cache keeps it from taking
    // (and, in a fresh process, faulting in) memory for the whole file.
    (void)database.execute(u"PRAGMA cache_size=-1024"_s);
    {
        // A cut or overwritten file often opens: its pages tell.
        db::Recordset faults;
        if (!faults.open(database, u"SELECT quick_check FROM pragma_quick_check WHERE quick_check <> 'ok'"_s,
                         db::RecordsetKind::Snapshot)
            || !faults.isEof())
            return damaged(u"Die Datei ist beschädigt."_s);
    }
    db::Recordset named;
    if (!named.open(database, u"SELECT nr, SenderName, SenderUrl FROM liste WHERE SenderName > '' LIMIT 1"_s,
                    db::RecordsetKind::Snapshot))
        return damaged(u"Der Datei fehlt die Tabelle der Sender."_s);
    if (named.isEof())
        return damaged(u"Die Datei enthält keinen Sender."_s);
    return {};
}

QString nameForDamagedCopy(const QString &path, const QDateTime &now)
{
    const QFileInfo info(path);
    const QString stem = info.absolutePath() + u'/' + info.completeBaseName() + u"-beschaedigt-"_s
        + now.toString(u"yyyyMMdd-HHmmss"_s);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    QString name = stem + suffix;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = stem + u'-' + QString::number(n) + suffix;
    return name;
}

} // namespace tonvista
