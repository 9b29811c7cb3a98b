#include "gui/AppStart.h"

#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include "core/Translate.h"
#include "gui/MainForm.h"
#include "gui/QtText.h"
#include "startup/InitProg.h"
#include "startup/LangUtils.h"
#include "startup/StartupTexts.h"

namespace qv {

namespace {

// Calls back once after the first paint of the watched window.
class TFirstPaint final : public QObject {
public:
    TFirstPaint(TMainForm& form, std::function<void(TMainForm&)> shown) : FForm(form), FShown(std::move(shown)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &FForm && event->type() == QEvent::Paint && FShown) {
            auto shown = std::move(FShown);
            FShown = nullptr;
            TMainForm& form = FForm;
            // After the paint has been done.
            QTimer::singleShot(0, &form, [shown, &form] { shown(form); });
        }
        return false;
    }

private:
    TMainForm& FForm;
    std::function<void(TMainForm&)> FShown;
};

}  // namespace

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

int RunQvRestore(int argc, char** argv, const std::function<void(TMainForm&)>& shown) {
    // The language is chosen before the toolkit exists: no window can be made in another.
    InitProg(kAppSubDir, kCfgName, {kDomainDefault, kDomainUnits, kDomainDialogs}, ProgramArgs(argc, argv));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qvrestore"));
    QGuiApplication::setDesktopFileName(QStringLiteral("qvrestore"));
    QTranslator toolkit;
    InstallToolkitTranslation(app, toolkit);

    TMainForm form;
    // The title the desktop shows on the program's button.
    form.setWindowIconText(Qs(Translate(texts::startup::kApplicationTitle)));
    TFirstPaint watch(form, shown);
    if (shown) form.installEventFilter(&watch);
    form.show();
    return QApplication::exec();
}

}  // namespace qv
