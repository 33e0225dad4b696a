/*
 * Reads the Web section's mail access code and author host, each with a built-in default, and
 * checks the service host's domain.
 */
#include "services/servicesettings.h"

#include "platform/shell/settingsstore.h"
#include "player/paths.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace tonvista {

QString mailServiceAccessCode()
{
    return shell::GetSetting(u"Web"_s, u"MailAccessCode"_s, QLatin1String(DefaultMailAccessCode));
}

QString authorPageAddress()
{
    return webHostBase(u"AuthorHost"_s, u"autor.tonvista.invalid"_s) + u'/';
}

bool isServiceHostReserved()
{
    const QString host = QUrl(productServiceBase()).host().toLower();
    // The host is lowercased first; a bare "invalid" host counts, while "notinvalid" does not.
    return host == u"invalid" || host.endsWith(u".invalid"_s);
}

} // namespace tonvista
