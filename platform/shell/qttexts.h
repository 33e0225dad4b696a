#pragma once

// Qt's own texts in German.

#include <QTranslator>

#include <memory>

namespace tonvista::shell {

// Installs Qt's German translations (qtbase) into the application, whatever
// the system's language: the program speaks German, and so do the standard
// buttons, the text fields' menu and the file chooser. Qt's locale, and with
// it dates and numbers, stays the system's. Removed again when the result
// goes; null when the translations are not installed.
[[nodiscard]] std::unique_ptr<QTranslator> installGermanQtTexts();

} // namespace tonvista::shell
