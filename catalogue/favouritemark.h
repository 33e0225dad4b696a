#pragma once

// The favourite mark of the current station, in its row and in
// CurrentStation. Needs no window: Qt Core and the engine alone.

#include <QString>

#include <optional>

namespace tonvista {

// Stores favorit as the mark of CurrentStation's row, then in CurrentStation.
// Returns the row's stored name; nothing when the row could not be read or
// written, and then neither the file nor CurrentStation changed.
[[nodiscard]] std::optional<QString> storeFavourite(bool favorit);

} // namespace tonvista
