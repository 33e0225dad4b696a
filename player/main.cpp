#include "player/frmnetradio.h"
#include "player/startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tonvista"));
    QApplication::setOrganizationName(QStringLiteral("Tonvista"));

    tonvista::MainProgram program;
    if (program.InitMainWindow() == tonvista::MainProgram::Outcome::Quit)
        return 0;
    program.window().show();
    return QApplication::exec();
}
