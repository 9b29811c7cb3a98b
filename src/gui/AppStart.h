#pragma once
// The program as a whole: the start-up in its order, the main window, the event loop.
#include <functional>

class QApplication;
class QTranslator;

namespace qv {

class TMainForm;

// Start-up order: the language first (so every window is created in it), the toolkit's catalog for
// that language, then the main window (which reads the settings) and its dialogs; closing the main
// window writes the settings and ends the program. `shown`, when given, runs once the main window
// has been painted on screen (a measurement hook); the exit code of the event loop is returned.
int RunQvRestore(int argc, char** argv, const std::function<void(TMainForm&)>& shown = {});

// Loads the toolkit's catalog for the chosen language (or, when none was chosen, the environment's)
// into `translator` and installs it; the locale for dates and numbers follows a chosen language.
// False when there is no catalog for it (the toolkit's texts then stay English).
bool InstallToolkitTranslation(QApplication& app, QTranslator& translator);

}  // namespace qv
