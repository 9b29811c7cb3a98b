#include "gui/AppStart.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "gui/QtText.h"
#include "startup/InitProg.h"
#include "startup/LangUtils.h"

namespace qv {

bool InstallToolkitTranslation(QApplication& app, QTranslator& translator) {
    std::string code = CurrentLangCode();
    if (code.empty()) {
        // No choice made: gettext follows the environment, and so does the toolkit.
        const QStringList ui = QLocale::system().uiLanguages();
        code = LangCodeFromText(ui.isEmpty() ? std::string() : Ss(ui.first()));
    } else {
        QLocale::setDefault(QLocale(Qs(code)));
    }
    const std::string file =
        FindToolkitCatalog(code, ToolkitCatalogDirs(Ss(QLibraryInfo::path(QLibraryInfo::TranslationsPath))));
    if (file.empty() || !translator.load(Qs(file))) return false;
    return app.installTranslator(&translator);
}

}  // namespace qv
