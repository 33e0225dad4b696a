#include "player/frmnetradio.h"
#include "app/startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The level meters repaint up to 50 times a second. Through a shared-memory
    // image each repaint wakes the window thread once more, for the X server's
    // word that it has read the image; images of this window's size cost no
    // more sent through the connection.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tonvista"));
    QApplication::setOrganizationName(QStringLiteral("Tonvista"));

    tonvista::MainProgram program;
    if (program.InitMainWindow() == tonvista::MainProgram::Outcome::Quit)
        return 0;
    program.window().show();
    return QApplication::exec();
}
