// bench_live_station CATALOGUE NR URL: points station NR of a catalogue
// file at URL. The catalogue's indexes use the program's own collation, so
// the write goes through its database layer.

#include "platform/db/database.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool numeric = false;
    const int nr = args.value(2).toInt(&numeric);
    if (args.size() != 4 || !numeric) {
        std::fprintf(stderr, "usage: bench_live_station CATALOGUE NR URL\n");
        return 2;
    }
    tonvista::db::Database db;
    if (!db.open(args.at(1), tonvista::db::Sharing::Exclusive, tonvista::db::Access::Writable)
        || !db.execute(QStringLiteral("UPDATE liste SET SenderUrl = ? WHERE nr = ?"), {args.at(3), nr})) {
        std::fprintf(stderr, "%s\n", qPrintable(db.lastError()));
        return 1;
    }
    if (db.changedRows() != 1) {
        std::fprintf(stderr, "the catalogue has no station %d\n", nr);
        return 1;
    }
    return db.close() ? 0 : 1;
}
