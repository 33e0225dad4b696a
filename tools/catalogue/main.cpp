// Builds the shipped catalogue listdefault.tvl from its reviewable source,
// a tab-separated file with one station per line:
//   nr  SenderName  SenderUrl  Genre  Bitrate  Land  Sprache  Ort  SenderLink  Quelle
// Lines starting with "#" and empty lines are skipped. Every value is
// checked against the program's vocabularies; any fault stops the build.

#include "platform/db/catalogueschema.h"
#include "platform/db/database.h"
#include "tools/catalogue/cataloguerules.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace tonvista;

namespace {

struct Station {
    int nr = 0;
    QStringList fields; // SenderName .. SenderLink
};

int fail(const QString &message)
{
    std::fprintf(stderr, "catalogue: %s\n", qPrintable(message));
    return 1;
}

QString checkStation(const QStringList &f, const QSet<QString> &sources)
{
    static const QRegularExpression bitrate(u"^[0-9]{3}$"_s);
    if (f.size() != 10)
        return u"expected 10 fields, found %1"_s.arg(f.size());
    if (f[1].trimmed().isEmpty())
        return u"empty name"_s;
    if (!f[2].startsWith(u"http://"_s) && !f[2].startsWith(u"https://"_s))
        return u"stream address must be http or https"_s;
    const QStringList genres = f[3].split(u',');
    if (genres.size() > 4)
        return u"more than four genres"_s;
    for (const QString &g : genres) {
        if (!catalogue::genreNames().contains(g))
            return u"unknown genre \"%1\""_s.arg(g);
    }
    if (!bitrate.match(f[4]).hasMatch())
        return u"bit rate must be three digits"_s;
    if (f[5] != u"?"_s && !catalogue::countryCodes().contains(f[5]))
        return u"unknown country code \"%1\""_s.arg(f[5]);
    if (f[6] != u"?"_s && !catalogue::languageCodes().contains(f[6]))
        return u"unknown language code \"%1\""_s.arg(f[6]);
    if (f[7].trimmed().isEmpty())
        return u"empty city"_s;
    if (f[8] != u"?"_s && !f[8].startsWith(u"http://"_s) && !f[8].startsWith(u"https://"_s))
        return u"web page must be an address or \"?\""_s;
    if (!sources.contains(f[9]))
        return u"source \"%1\" is not listed in the header"_s.arg(f[9]);
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return fail(u"usage: tonvista_catalogue stations.tsv listdefault.tvl"_s);

    QFile input(args[1]);
    if (!input.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(u"cannot read %1"_s.arg(args[1]));
    QTextStream in(&input);
    in.setEncoding(QStringConverter::Utf8);

    // Sources are declared in the header as "# source KEY: description".
    static const QRegularExpression sourceLine(u"^#\\s*source\\s+([A-Za-z0-9_-]+):"_s);
    QSet<QString> sources;
    QMap<int, Station> stations;
    QSet<QString> urls;
    QString date;
    int lineNumber = 0;
    bool header = true;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNumber;
        if (line.trimmed().isEmpty())
            continue;
        if (line.startsWith(u'#')) {
            if (const auto m = sourceLine.match(line); m.hasMatch())
                sources.insert(m.captured(1));
            if (line.startsWith(u"# date:"_s))
                date = line.mid(7).trimmed();
            continue;
        }
        const QStringList f = line.split(u'\t');
        if (header) {
            header = false;
            if (f.value(0) == u"nr"_s)
                continue;
        }
        if (const QString problem = checkStation(f, sources); !problem.isEmpty())
            return fail(u"%1:%2: %3"_s.arg(args[1]).arg(lineNumber).arg(problem));
        bool ok = false;
        const int nr = f[0].toInt(&ok);
        if (!ok || nr < 1 || nr > catalogue::LastCatalogueNumber)
            return fail(u"%1:%2: station number must be 1 to %3"_s.arg(args[1]).arg(lineNumber)
                            .arg(catalogue::LastCatalogueNumber));
        if (stations.contains(nr))
            return fail(u"%1:%2: station number %3 twice"_s.arg(args[1]).arg(lineNumber).arg(nr));
        if (urls.contains(f[2]))
            return fail(u"%1:%2: stream address twice"_s.arg(args[1]).arg(lineNumber));
        urls.insert(f[2]);
        stations.insert(nr, Station{nr, f.mid(1, 8)});
    }
    if (date.isEmpty())
        return fail(u"%1: the header names no \"# date:\""_s.arg(args[1]));

    const QString output = args[2];
    const QString temporary = output + u".new"_s;
    QFile::remove(temporary);
    QString error;
    if (!db::createCatalogueFile(temporary, &error))
        return fail(error);

    db::Database database;
    if (!database.open(temporary, db::Sharing::Exclusive, db::Access::Writable))
        return fail(database.lastError());
    bool ok = database.execute(u"BEGIN"_s);
    const QString insert = u"INSERT INTO liste (nr, SenderName, SenderUrl, Genre, Bitrate, Land, Sprache, Ort,"
                           u" SenderLink, beschreibung, standard, Counter, bewertung, zuletzt, Favorit, Absenkung,"
                           u" SenderBild, extra1, extra2, Extra3, Extra4, Extra5)"
                           u" VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '', ?, 0, 0, '', 0, 50, '', '', '', '', '', '')"_s;
    // Every number an update may name has its row, a station or a blank one.
    for (int nr = 1; ok && nr <= catalogue::LastOwnNumber; ++nr) {
        QVariantList values{nr};
        const auto it = stations.constFind(nr);
        if (it != stations.constEnd()) {
            for (const QString &field : it->fields)
                values.append(field);
        } else {
            // A blank row: no name, no address, texts empty rather than Null.
            for (int i = 0; i < 8; ++i)
                values.append(u""_s);
        }
        values.append(nr <= catalogue::LastCatalogueNumber ? 1 : 0);
        ok = database.execute(insert, values);
    }
    ok = ok
         && database.execute(u"INSERT INTO einstellungen (M1, M2, M3, M4, M5, M6, M1name, M2name, M3name,"
                             u" M4name, M5name, M6name, Datum, Revision, extra2)"
                             u" VALUES ('', '', '', '', '', '', '', '', '', '', '', '', ?, '0', '')"_s,
                             {date})
         && database.execute(u"COMMIT"_s);
    if (!ok) {
        const QString message = database.lastError();
        database.close();
        QFile::remove(temporary);
        return fail(message);
    }
    if (!database.closeAsSingleFile())
        return fail(database.lastError());
    QFile::remove(output);
    if (!QFile::rename(temporary, output))
        return fail(u"cannot write %1"_s.arg(output));
    std::printf("catalogue: %d stations written to %s\n", int(stations.size()), qPrintable(output));
    return 0;
}
