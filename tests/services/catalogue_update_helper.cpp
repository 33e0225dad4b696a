// Runs the catalogue update of the database given as its first argument
// from the update address given as its second, as the update button does,
// and prints each text the status popup shows, until it ends or is killed.
// With a third argument "hold-commit" the update's commit stops after its
// first write to the database file, and "held" is printed: the moment to
// kill it with the file half written.

#include "platform/db/testing/faultlayer.h"
#include "platform/shell/messagebox.h"
#include "engine/database.h"
#include "player/frmstatus.h"
#include "player/paths.h"
#include "services/catalogueupdate.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstdio>

using namespace tonvista;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 3 && argc != 4)
        return 2;
    if (argc == 4) {
        if (qstrcmp(argv[3], "hold-commit") != 0 || !db::testing::installFaultLayer())
            return 2;
        db::testing::onFirstHeldWrite([] {
            std::printf("held\n");
            std::fflush(stdout);
        });
        db::testing::injectFault(db::testing::Fault::HoldCommit);
    }
    setDatabasePath(QString::fromLocal8Bit(argv[1]));
    paths().ListUpdateUrl = QString::fromLocal8Bit(argv[2]);
    shell::setMessageHandler([](const shell::MessageRequest &r) {
        std::printf("message %s\n", qPrintable(r.text));
        std::fflush(stdout);
        return shell::MessageResult::Ok;
    });
    QString last;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const frmStatus *popup = frmStatus::loaded();
        const QString text = popup ? popup->lblStatus()->text().trimmed() : QString();
        if (text != last) {
            last = text;
            std::printf("popup %s\n", qPrintable(text));
            std::fflush(stdout);
        }
    });
    watch.start();
    return UpdateStationList(nullptr) ? 0 : 1;
}
