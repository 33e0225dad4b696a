/*
 * Reads the program version from the build's three version numbers and writes it as text.
 */
#include "services/programversion.h"

namespace tonvista {

ProgramVersion programVersion()
{
    return {TONVISTA_VERSION_MAJOR, TONVISTA_VERSION_MINOR, TONVISTA_VERSION_PATCH};
}

QString programVersionText()
{
    const ProgramVersion v = programVersion();
    // Major 2, minor 10 and revision 0 give "2.10.0".
    return QString::number(v.major) + u'.' + QString::number(v.minor) + u'.' + QString::number(v.revision);
}

} // namespace tonvista
