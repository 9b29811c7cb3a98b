// qvrestore: the desktop program. Start-up order: the language first (so every window is created
// in it), the toolkit's own catalog for that language, then the main window (which reads the
// settings) and its dialogs; closing the main window writes the settings and ends the program.
#include <QApplication>
#include <QTranslator>

#include "core/Translate.h"
#include "gui/AppStart.h"
#include "gui/MainForm.h"
#include "gui/QtText.h"
#include "startup/InitProg.h"
#include "startup/LangUtils.h"
#include "startup/StartupTexts.h"

int main(int argc, char** argv) {
    using namespace qv;
    // The language is chosen before the toolkit exists: no window can be made in another.
    InitProg(kAppSubDir, kCfgName, {kDomainDefault, kDomainUnits, kDomainDialogs}, ProgramArgs(argc, argv));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qvrestore"));
    QGuiApplication::setDesktopFileName(QStringLiteral("qvrestore"));
    QTranslator toolkit;
    InstallToolkitTranslation(app, toolkit);

    TMainForm form;
    // The title the desktop shows for the program's button.
    form.setWindowIconText(Qs(Translate(texts::startup::kApplicationTitle)));
    form.show();
    return QApplication::exec();
}
