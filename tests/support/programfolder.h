#pragma once

// The program folder a start-up test runs from: the build's window
// definitions, knob library and icon linked in beside the test's program.

#include <QCoreApplication>
#include <QFile>
#include <QString>

namespace tonvista::testsupport {

// Links the build's runtime files (TONVISTA_BIN_DIR) into the folder of the
// running test; the name of the first that cannot be linked, or "".
[[nodiscard]] inline QString linkProgramFiles()
{
    const QString bin = qEnvironmentVariable("TONVISTA_BIN_DIR");
    const QString programDir = QCoreApplication::applicationDirPath();
    for (const char *name : {"resources", "libRundial.so.1", "icon.png"}) {
        const QString link = programDir + u'/' + QLatin1String(name);
        QFile::remove(link);
        if (bin.isEmpty() || !QFile::link(bin + u'/' + QLatin1String(name), link))
            return QLatin1String(name);
    }
    return {};
}

} // namespace tonvista::testsupport
