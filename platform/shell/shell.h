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

// The folder of the program's own files (shipped catalogue, default
// picture, resources), without a trailing separator: beside the running
// program file in a build tree; <prefix>/share/tonvista when the program
// runs installed from <prefix>/bin.
[[nodiscard]] QString programFolder();

// Where the knob library lies: beside the program file in a build tree,
// in the library folder of the prefix when installed.
[[nodiscard]] QString knobLibraryFolder();

void beep();

} // namespace tonvista::shell
