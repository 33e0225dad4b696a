// Records an endless stream into the folder given as its argument and
// prints the number of each chunk once it has been handed over, until it is
// killed.

#include "killchunks.h"
#include "engine/recording.h"

#include <QCoreApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    tonvista::Recording recording;
    recording.setRecordingsFolder(QString::fromLocal8Bit(argv[1]));
    const QDateTime at(QDate(2026, 12, 14), QTime(16, 5, 9));
    recording.titleRead(u"First"_s, at);
    recording.setRecordRequested(true);
    for (int id = 0;; ++id) {
        if (id == killtest::FirstChunkOfSecondTitle)
            recording.titleRead(u"Second"_s, at.addSecs(1));
        const QByteArray c = killtest::chunk(id);
        recording.onStreamDownload(c.constData(), quint32(c.size()));
        std::printf("%d\n", id);
        std::fflush(stdout);
    }
}
