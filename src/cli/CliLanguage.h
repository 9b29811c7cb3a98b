#pragma once
// The language of qvrestore-cli. It is chosen before anything is printed, help included, so the
// command line is looked at before the option parser builds its texts.
#include <string>

namespace qv {

// The code of the last "--lang CODE" or "--lang=CODE" before a lone "--" (LangCodeFromText: its first
// two letters, lower case), or "" when there is none or its value is no code; "" leaves the choice to
// the locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), as gettext makes it.
std::string CliLangCode(int argc, const char* const* argv);

// Switches the translation to CliLangCode (or the locale). Call at the very start of main.
void SelectCliLanguage(int argc, const char* const* argv);

}  // namespace qv
