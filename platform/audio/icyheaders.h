#pragma once

// What the engine reads from a stream's header lines.

#include <QByteArray>
#include <QList>

#include <optional>

namespace tonvista::audio {

// The bit rate in kbps from the first "icy-br" header line that holds one
// (the name in any case, blanks around the value; "128,128" counts its
// leading number, which must be 8 to 1000); std::nullopt without.
[[nodiscard]] std::optional<int> icyBitRate(const QList<QByteArray> &headerLines);

} // namespace tonvista::audio
