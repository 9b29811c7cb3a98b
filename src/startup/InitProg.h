#pragma once
// Program start: the program-wide values and the order in which translation and paths are set up.
//
// The values are set once on the main thread before any window exists and are read-only afterwards.
// The program's folder and name (PrgPath, PrgName), the product's folder name below the user's
// application-data folder (AppSubDir) and the program folders (GetProgramFolders) are in
// core/SysInfo.h; the settings file is in startup/ConfigSettings.h.
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The product's folder and the backup program's configuration file that the window program hands to
// InitProg.
inline constexpr const char* kAppSubDir = "Quorvel5/";
inline constexpr const char* kCfgName = "quorvel.cfg";

// The backup program's configuration file: its bare name until the language has been chosen, then its
// full path (see GetLangFromSettings).
const std::string& CfgFileName();
void SetCfgFileName(const std::string& name);

// The language code chosen at start-up; empty: the translation library's own choice.
const std::string& CurrentLangCode();
void SetCurrentLangCode(const std::string& code);

// Sets AppSubDir (`appSubDir`, trailing delimiter included), sets CfgFileName when `cfgName` is not
// empty, registers every domain of `domains` as a text domain, then chooses the language from the
// program's arguments `args` (SelectLangCode) and switches the translation to it.
// "default", "units" and "dialogs" are always registered; the window toolkit's own texts are not a
// gettext domain here but its catalog file (FindToolkitCatalog), so the window passes no domain.
// Call on the main thread before any other thread or window exists.
void InitProg(std::string_view appSubDir, std::string_view cfgName, const std::vector<std::string>& domains,
              const std::vector<std::string>& args);

}  // namespace qv
