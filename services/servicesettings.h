#pragma once

#include <QString>

// The web services' settings, in the section "Web" beside "SiteHost" and
// "ServiceHost" (player/paths.h).
namespace tonvista {

// "MailAccessCode": the access code of the memo list's mailing service.
[[nodiscard]] QString mailServiceAccessCode();
inline constexpr auto DefaultMailAccessCode = "Maglu73";

// "AuthorHost": the root of the author's page, opened from the info
// window's credit line. Same rule as the site's hosts, on the reserved
// domain by default.
[[nodiscard]] QString authorPageAddress();

// True while the service host is a name under the reserved top-level
// domain ".invalid" (the default): no product site is set up, so the
// automatic checks at start do not run.
[[nodiscard]] bool isServiceHostReserved();

} // namespace tonvista
