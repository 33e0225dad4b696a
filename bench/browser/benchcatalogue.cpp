#include "bench/browser/benchcatalogue.h"

#include "platform/db/catalogueschema.h"
#include "platform/db/database.h"
#include "engine/database.h"

#include <QVariant>

#include <string>

using namespace Qt::StringLiterals;

namespace tonvista::bench {
namespace {

// A small fixed generator, so every run lists the same catalogue.
struct Dice {
    quint32 state = 2463534242u;
    int operator()(int n)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return int(state % quint32(n));
    }
};

} // namespace

bool makeCatalogue(const QString &path)
{
    QString error;
    if (!db::createCatalogueFile(path, &error))
        return false;
    db::Database database;
    if (!database.open(path, db::Sharing::Exclusive, db::Access::Writable) || !database.execute(u"BEGIN"_s))
        return false;
    static const char16_t *const words[] = {u"Radio", u"Welle", u"Ö", u"Klassik", u"Süd", u"FM", u"Äther", u"Hits",
                                            u"Antenne", u"Rock", u"Jazz", u"Stadt", u"Berg", u"Nord", u"Ost", u"West"};
    static const char16_t *const genres[] = {u"Pop", u"Rock", u"Punk Rock", u"Jazz", u"Klassik", u"News", u"Schlager",
                                             u"Hits", u"Oldies", u"Techno", u"Dance", u"Blues", u"Folk", u"Country",
                                             u"Hörspiel", u"Volksmusik", u"Top 40", u"Chillout", u"Soul", u"Metal"};
    static const char16_t *const cities[] = {u"Köln", u"München", u"Zürich", u"Wien", u"Graz", u"Hamburg", u"Bern",
                                             u"Düsseldorf", u"Linz", u"Basel", u"Berlin", u"Leipzig"};
    static const char16_t *const countries[] = {u"GER", u"GER", u"GER", u"GER", u"GER", u"GER", u"AUT", u"SUI",
                                                u"ITA", u"FRA"};
    // 15 % 064, 20 % 096, 40 % 128, 15 % 160, 10 % 192 and up.
    static const char16_t *const rates[] = {u"064", u"064", u"064", u"096", u"096", u"096", u"096", u"128", u"128",
                                            u"128", u"128", u"128", u"128", u"128", u"128", u"160", u"160", u"160",
                                            u"192", u"320"};
    Dice dice;
    for (int i = 0; i < Stations; ++i) {
        const int nr = i - 15000 + (i >= 15000 ? 1 : 0); // the whole 16-bit range but 0
        const QString name = u"%1 %2 %3"_s.arg(QString::fromUtf16(words[dice(16)]), QString::fromUtf16(words[dice(16)]))
                                 .arg(dice(30011));
        QString genre = QString::fromUtf16(genres[dice(20)]);
        if (dice(2))
            genre += u',' + QString::fromUtf16(genres[dice(20)]);
        const QString played = dice(10) < 3 ? u"2024.%1.%2 12:00:00"_s.arg(1 + dice(12), 2, 10, QChar(u'0'))
                                                  .arg(1 + dice(28), 2, 10, QChar(u'0'))
                                            : QString();
        const QString comment = dice(5) == 0 ? u"Mein Sender aus %1"_s.arg(QString::fromUtf16(cities[dice(12)]))
                                             : QString();
        if (!database.execute(u"INSERT INTO liste (nr, SenderName, SenderUrl, Genre, Bitrate, Land, Ort, Sprache,"
                              u" beschreibung, standard, Counter, bewertung, zuletzt, Favorit, Absenkung, SenderLink,"
                              u" SenderBild) VALUES (?, ?, ?, ?, ?, ?, ?, 'ger', ?, ?, ?, ?, ?, ?, 50, '?', '')"_s,
                              {nr, name, u"http://127.0.0.1/%1"_s.arg(i), genre, QString::fromUtf16(rates[dice(20)]),
                               QString::fromUtf16(countries[dice(10)]), QString::fromUtf16(cities[dice(12)]), comment,
                               dice(300) == 0 ? 0 : 1, dice(500), dice(6), played, dice(100) == 0 ? 1 : 0}))
            return false;
    }
    if (!database.execute(u"INSERT INTO einstellungen (Revision) VALUES ('0')"_s) || !database.execute(u"COMMIT"_s))
        return false;
    return database.close();
}

qsizetype readOnly(const QString &sql, const QVariantList &params)
{
    DatabaseAction action(DatabaseWay::Read);
    if (!action.open() || !action.openRecordset(sql, params))
        return -1;
    db::Recordset &rs = action.recordset();
    qsizetype rows = 0;
    std::string sink;
    for (; !rs.isEof(); (void)rs.moveNext(), ++rows) {
        sink.clear();
        for (int f = 0; f < rs.fieldCount(); ++f)
            (void)rs.appendUtf8Of(f, sink);
    }
    return rows;
}

} // namespace tonvista::bench
