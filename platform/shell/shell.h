#pragma once

#include <QString>

namespace tonvista::shell {

// Shell special folders by their classic numbers.
enum class SpecialFolder : int { Documents = 5, System = 37, Pictures = 39 };

// The folder's path without a trailing separator, "" when the desktop knows
// none.
[[nodiscard]] QString specialFolderPath(int folderNumber);

// Opens an address or a local folder with the desktop's handler. False when
// nothing could be started.
[[nodiscard]] bool openWithShell(const QString &addressOrPath);

// The folder holding the running program file, without a trailing separator.
[[nodiscard]] QString programFolder();

void beep();

} // namespace tonvista::shell
