#pragma once

#include <QString>

#include <optional>

// Single fields of the catalogue's settings row, each read or written in
// an action of its own.
namespace tonvista {

// The field as text; "" for Null; nothing when the row cannot be read.
[[nodiscard]] std::optional<QString> readSettingsField(const QString &field);
[[nodiscard]] bool writeSettingsField(const QString &field, const QString &value);

// extra2: the user's e-mail address.
inline constexpr auto EmailAddressField = "extra2";

} // namespace tonvista
