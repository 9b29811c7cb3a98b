#pragma once
// The choice of language at start-up: the command line ("/lang:de"), the key "LangID" of section
// "Language" in the backup program's configuration file, or the user's language (from the locale
// variables LANGUAGE, LC_ALL, LC_MESSAGES, LANG). Called once, on the main thread, before any window.
//
// A language code has at most two characters, lower case ("de", "fr"); empty leaves the choice to the
// translation library, which then follows the environment. Codes come from the command line or a file,
// so anything but two ASCII letters (after lower-casing) counts as no code: a code becomes part of the
// catalog paths and must not name another folder.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The program's arguments without the program name.
std::vector<std::string> ProgramArgs(int argc, const char* const* argv);

// The code of a Windows language identifier by its primary language number (low 10 bits): 0x07 "de",
// 0x0C "fr", 0x1D "sv", ... (bg cs da de el en es fi fr hu it nl no pl pt ro ru hr sk sq sv tr uk sl et
// lv lt); "" for every other number (Japanese 0x11 among them).
std::string LangCodeOfLanguageId(uint16_t languageId);

// The first two characters of `value`, lower-cased ("german" gives "ge", "DE" gives "de"); "" when
// they are not both ASCII letters.
std::string LangCodeFromText(std::string_view value);

// The start options of the command line. Each argument is looked at on its own: one that does not
// begin with "/" or "-" is ignored; the rest up to ":" is the option's name, matched by MatchOption
// against "lang" (then the code is LangCodeFromText of the value) or "ini" (then the configuration
// folder is the value with its placeholders expanded). A name that fits both ("/:de") is the language
// option; a later argument of the same kind replaces an earlier one.
struct TStartOptions {
    std::string LangCode;
    std::string ConfigFolder;
};
TStartOptions ParseStartOptions(const std::vector<std::string>& args);

// The folder of the backup program's configuration file: the folder part (up to and including the
// last delimiter) of an absolute `configFolder`; otherwise (relative or empty) the user's
// application-data folder + AppSubDir(), or PrgPath() when that folder is unknown.
std::string ConfigFolderOf(const std::string& configFolder);

// The command line's code, else the first two letters of "LangID" in section "Language" of the
// configuration file (not read when the command line gave a code). Completes CfgFileName() to its full
// path in the configuration folder on the way (its bare name, else the program's name with ".cfg").
void GetLangFromSettings(const std::vector<std::string>& args, std::string& code);

// The code of the user's language by the table of LangCodeOfLanguageId ("" when not in it).
void GetWindowsLangCode(std::string& code);

// GetLangFromSettings, else GetWindowsLangCode; records the code as CurrentLangCode() and switches the
// translation to it (InitTranslations).
void SelectLangCode(const std::vector<std::string>& args, std::string& code);

// The toolkit's own catalogs (texts of its standard buttons and dialogs) are not gettext catalogs:
// "qtbase_<code>.qm". The window loads the file this finds for CurrentLangCode().
inline constexpr const char* kToolkitCatalog = "qtbase";
// The first "<dir>/qtbase_<code>.qm" that exists, over `dirs` in order; "" when there is none or the
// code is empty or not a code.
std::string FindToolkitCatalog(std::string_view langCode, const std::vector<std::string>& dirs);
// Where the toolkit's catalogs are looked for: "<program folder>/translations" (a copy shipped beside
// the program), then `toolkitDir` (the toolkit's own folder, which the window asks the toolkit for).
std::vector<std::string> ToolkitCatalogDirs(const std::string& toolkitDir);

}  // namespace qv
