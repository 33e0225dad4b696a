#pragma once

#include <QString>

namespace tonvista::shell {

// The per-user settings store: one file for the application, values as text
// under a section and a key, like the classic application-settings area.
[[nodiscard]] QString GetSetting(const QString &section, const QString &key,
                                 const QString &defaultValue = {});
void SaveSetting(const QString &section, const QString &key, const QString &value);
[[nodiscard]] bool HasSetting(const QString &section, const QString &key);

// The application name the store is kept under.
inline constexpr auto ApplicationName = "Tonvista";

} // namespace tonvista::shell
