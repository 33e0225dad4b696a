#pragma once

#include <QString>

namespace tonvista {

// True when one of the program's loaded windows (shown or hidden) carries
// this object name, compared without regard to case: "FRMINFO" finds frmInfo.
[[nodiscard]] bool IsFormLoaded(const QString &name);

// The program's rule for an acceptable e-mail address: one "@", both parts
// of the letters a-z (either case), digits, "_", "-" and ".", neither part
// beginning or ending with ".", no "..", and a domain whose last part after
// its last "." has two or three characters.
[[nodiscard]] bool IsValidEmailAddress(const QString &address);

} // namespace tonvista
