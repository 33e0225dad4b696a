#include "player/weblinks.h"

#include "platform/shell/shell.h"
#include "player/paths.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tonvista {

QUrl stationWebsiteUrl(const QString &senderLink)
{
    const QString link = senderLink.trimmed();
    if (link.isEmpty() || link == u"?")
        return {};
    // A leading "name:" is a scheme unless it looks like host:port.
    static const QRegularExpression schemePrefix(u"^([A-Za-z][A-Za-z0-9+.-]*):"_s);
    const QRegularExpressionMatch m = schemePrefix.match(link);
    const bool hasScheme = m.hasMatch() && !m.captured(1).contains(u'.');
    QUrl url(link, QUrl::StrictMode);
    if (!hasScheme) {
        if (link.startsWith(u'/') || link.startsWith(u'\\'))
            return {};
        url = QUrl(u"http://"_s + link, QUrl::StrictMode);
    }
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return {};
    return url;
}

QString productSiteRootAddress()
{
    return productSiteBase() + u'/';
}

QString helpPageAddress()
{
    return productServiceBase() + u"/hilfe"_s;
}

bool openAddress(const QString &address)
{
    return shell::openWithShell(address);
}

} // namespace tonvista
