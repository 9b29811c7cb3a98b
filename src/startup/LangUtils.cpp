// Language choice at start-up: command line, the backup program's configuration file, the user's language.
#include "startup/LangUtils.h"

#include "core/DisplayText.h"
#include "core/FileSystem.h"
#include "core/PathText.h"
#include "core/PlaceHolders.h"
#include "core/SysInfo.h"
#include "core/Translate.h"
#include "startup/IniFile.h"
#include "startup/InitProg.h"

namespace qv {

namespace {

// Chooses the program's language and completes the path of the configuration file on the way.
// SelectLangCode drives it: the arguments are parsed first, the file is read only if they gave no
// code, and the table below is asked last. Each source yields a lower-case code or an empty
// string, and empty passes the choice on. The results are shared through CurrentLangCode and
// CfgFileName.
struct TLangCode {
    uint16_t Primary;
    const char* Code;
};

constexpr TLangCode kLangCodes[] = {
    {0x02, "bg"}, {0x05, "cs"}, {0x06, "da"}, {0x07, "de"}, {0x08, "el"}, {0x09, "en"}, {0x0A, "es"},
    {0x0B, "fi"}, {0x0C, "fr"}, {0x0E, "hu"}, {0x10, "it"}, {0x13, "nl"}, {0x14, "no"}, {0x15, "pl"},
    {0x16, "pt"}, {0x18, "ro"}, {0x19, "ru"}, {0x1A, "hr"}, {0x1B, "sk"}, {0x1C, "sq"}, {0x1D, "sv"},
    {0x1F, "tr"}, {0x22, "uk"}, {0x24, "sl"}, {0x25, "et"}, {0x26, "lv"}, {0x27, "lt"},
};

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::vector<std::string> ProgramArgs(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    return args;
}

std::string LangCodeOfLanguageId(uint16_t languageId) {
    // The bits above the low ten tell regional variants apart, so 0x0407 and 0x0807 both become
    // 0x07 and give "de".
    const uint16_t primary = languageId & 0x3FF;
    for (const TLangCode& l : kLangCodes)
        if (l.Primary == primary) return l.Code;
    return {};
}

std::string LangCodeFromText(std::string_view value) {
    // Short input is no error: "d" stays "d" and an empty text stays empty. Later characters are
    // not looked at, so "de_DE" gives "de", while "d1" gives "".
    std::string code(value.substr(0, 2));
    for (char& c : code) {
        if (!IsAsciiLetter(c)) return {};
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return code;
}

TStartOptions ParseStartOptions(const std::vector<std::string>& args) {
    TStartOptions options;
    for (const std::string& arg : args) {
        if (arg.empty() || (arg.front() != '/' && arg.front() != '-')) continue;
        std::string value = arg.substr(1);
        if (MatchOption(value, "lang"))
            options.LangCode = LangCodeFromText(value);
        else if (MatchOption(value, "ini"))
            options.ConfigFolder = ExpandPlaceholders(value);
    }
    return options;
}

std::string ConfigFolderOf(const std::string& configFolder) {
    // Text after the last delimiter is cut off: "/a/b/" stays whole, but "/a/b" becomes "/a/".
    if (IsAbsolutePath(configFolder)) return configFolder.substr(0, configFolder.rfind(PathDelim) + 1);
    const std::string appData = GetSpecialFolder(CSIDL_APPDATA);
    if (appData.empty()) return PrgPath();
    return AddPathDelim(appData) + AppSubDir();
}

void GetLangFromSettings(const std::vector<std::string>& args, std::string& code) {
    const TStartOptions options = ParseStartOptions(args);
    const std::string folder = ConfigFolderOf(options.ConfigFolder);
    if (CfgFileName().empty()) SetCfgFileName(ChangeExt(ProgramFile(), "cfg"));
    // Done before the early return below, so the full path is set even when the command line
    // already gave a code.
    SetCfgFileName(MakeFileName(folder, CfgFileName(), ""));
    code = options.LangCode;
    if (!code.empty()) return;
    TIniFile cfg(CfgFileName());
    cfg.Load();
    code = LangCodeFromText(cfg.ReadString("Language", "LangID", ""));
}

void GetWindowsLangCode(std::string& code) {
    // The user's interface language and the user's default language both come from the same locale
    // variables here, so the second look-up of the other platform has nothing more to find.
    code = LangCodeOfLanguageId(GetUserUILanguage());
}

void SelectLangCode(const std::vector<std::string>& args, std::string& code) {
    GetLangFromSettings(args, code);
    if (code.empty()) GetWindowsLangCode(code);
    SetCurrentLangCode(code);
    InitTranslations(code);
}

std::string FindToolkitCatalog(std::string_view langCode, const std::vector<std::string>& dirs) {
    const std::string code = LangCodeFromText(langCode);
    // The size test refuses text that LangCodeFromText had to shorten: "de_DE" becomes "de", 2
    // characters against 5, and finds nothing. What passes holds letters only and cannot lead the
    // file name into another folder.
    if (code.empty() || code.size() != langCode.size()) return {};
    for (const std::string& dir : dirs) {
        if (dir.empty()) continue;
        const std::string file = AddPathDelim(dir) + kToolkitCatalog + "_" + code + ".qm";
        if (LongFileExists(file, true)) return file;
    }
    return {};
}

std::vector<std::string> ToolkitCatalogDirs(const std::string& toolkitDir) {
    return {PrgPath() + "translations", toolkitDir};
}

}  // namespace qv
