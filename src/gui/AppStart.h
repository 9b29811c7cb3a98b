#pragma once
// The toolkit's side of the start-up: its own texts (standard buttons, file dialogs) in the language
// the start-up chose.
class QApplication;
class QTranslator;

namespace qv {

// Loads the toolkit's catalog for the chosen language (or, when none was chosen, the environment's)
// into `translator` and installs it; the locale for dates and numbers follows a chosen language.
// False when there is no catalog for it (the toolkit's texts then stay English).
bool InstallToolkitTranslation(QApplication& app, QTranslator& translator);

}  // namespace qv
