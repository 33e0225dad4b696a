#pragma once

#include <QString>
#include <QUrl>

namespace tonvista {

// A station's own web page as stored in the catalogue, made into an address
// the browser may open: only http and https with a host. A link stored
// without its scheme ("www.sender.de") is read as http. Anything else (a
// local path, another scheme, "?") gives an empty QUrl, since catalogue data
// comes from the web.
[[nodiscard]] QUrl stationWebsiteUrl(const QString &senderLink);

// The product web site's root and its help page.
[[nodiscard]] QString productSiteRootAddress();
[[nodiscard]] QString helpPageAddress();

// Opens an address in the desktop's browser; false when nothing was started.
[[nodiscard]] bool openAddress(const QString &address);

} // namespace tonvista
