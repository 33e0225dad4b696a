#include "platform/shell/qttexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace tonvista::shell {

std::unique_ptr<QTranslator> installGermanQtTexts()
{
    auto translator = std::make_unique<QTranslator>();
    // By its file name: a load by locale would follow the system's language.
    if (!translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator;
}

} // namespace tonvista::shell
