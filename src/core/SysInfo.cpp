// System information that is the same on every system, over the system's answers.
#include "core/SysInfo.h"

#include <mutex>

#include "core/PathText.h"
#include "core/SysInfoPlatform.h"

namespace qv {

namespace {

// Guards gAppSubDir, which SetAppSubDir may replace while another thread reads it; AppSubDir
// therefore returns a copy made under the lock, not a reference.
std::mutex gAppSubDirLock;
std::string gAppSubDir = std::string("Quorvel5") + PathDelim;

struct TLanguage {
    const char* Code;
    uint16_t Primary;
};

// ISO 639-1 codes and the primary-language numbers of the Windows language identifiers.
constexpr TLanguage kLanguages[] = {
    {"af", 0x36}, {"ar", 0x01}, {"az", 0x2C}, {"be", 0x23}, {"bg", 0x02}, {"bs", 0x1A}, {"ca", 0x03},
    {"cs", 0x05}, {"cy", 0x52}, {"da", 0x06}, {"de", 0x07}, {"el", 0x08}, {"en", 0x09}, {"es", 0x0A},
    {"et", 0x25}, {"eu", 0x2D}, {"fa", 0x29}, {"fi", 0x0B}, {"fo", 0x38}, {"fr", 0x0C}, {"ga", 0x3C},
    {"gl", 0x56}, {"he", 0x0D}, {"hi", 0x39}, {"hr", 0x1A}, {"hu", 0x0E}, {"hy", 0x2B}, {"id", 0x21},
    {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11}, {"ka", 0x37}, {"kk", 0x3F}, {"ko", 0x12}, {"lt", 0x27},
    {"lv", 0x26}, {"mk", 0x2F}, {"ms", 0x3E}, {"nb", 0x14}, {"nl", 0x13}, {"nn", 0x14}, {"no", 0x14},
    {"pl", 0x15}, {"pt", 0x16}, {"rm", 0x17}, {"ro", 0x18}, {"ru", 0x19}, {"sk", 0x1B}, {"sl", 0x24},
    {"sq", 0x1C}, {"sr", 0x1A}, {"sv", 0x1D}, {"sw", 0x41}, {"th", 0x1E}, {"tr", 0x1F}, {"uk", 0x22},
    {"ur", 0x20}, {"uz", 0x43}, {"vi", 0x2A}, {"zh", 0x04},
};
// The sub-language sits above the ten bits of the primary number: 1 << 10 is 0x0400, so "de" with
// 0x07 gives 0x0407.
constexpr uint16_t kSubLangDefault = 0x01;

bool IsDelim(char c) { return c == '/' || c == '\\'; }

}  // namespace

void SetAppSubDir(const std::string& subDir) {
    std::lock_guard lock(gAppSubDirLock);
    gAppSubDir = subDir;
    // Start-up may hand over the name with the other platform's delimiter ("Quorvel5\").
    if (!gAppSubDir.empty() && IsDelim(gAppSubDir.back())) gAppSubDir.back() = PathDelim;
}

std::string AppSubDir() {
    std::lock_guard lock(gAppSubDirLock);
    return gAppSubDir;
}

void GetProgramFolders(std::string& settings, std::string& documents, std::string& programFiles, bool create) {
    const std::string appData = GetSpecialFolder(CSIDL_APPDATA);
    if (appData.empty()) {
        settings = PrgPath();
    } else {
        settings = AddPathDelim(AddPathDelim(appData) + AppSubDir());
        // MakeSettingsFolders gets the path without its trailing delimiter, while `settings` keeps
        // it for the caller. The size test leaves a lone root delimiter in place.
        std::string folder = settings;
        while (folder.size() > 1 && folder.back() == PathDelim) folder.pop_back();
        // Without `create` the path is returned untested, so the folder may not exist yet.
        if (create && !MakeSettingsFolders(folder)) settings = PrgPath();
    }
    documents = GetSpecialFolder(CSIDL_PERSONAL) + PathDelim;
    programFiles = GetSpecialFolder(CSIDL_PROGRAM_FILES) + PathDelim;
}

// Worked out on the first call and kept, so the returned reference stays valid. A file name
// without a delimiter, or an empty one, gives "." plus the delimiter.
const std::string& PrgPath() {
    static const std::string path = [] {
        const std::string& file = ProgramFile();
        const size_t delim = file.rfind(PathDelim);
        return delim == std::string::npos ? std::string(".") + PathDelim : file.substr(0, delim + 1);
    }();
    return path;
}

const std::string& PrgName() {
    static const std::string name = [] {
        const std::string& file = ProgramFile();
        const size_t delim = file.rfind(PathDelim);
        std::string base = delim == std::string::npos ? file : file.substr(delim + 1);
        const size_t dot = base.rfind('.');
        // Only the last extension goes: "tool.v2.exe" becomes "tool.v2". A dot in first place is
        // part of the name, so ".tool" stays whole.
        if (dot != std::string::npos && dot > 0) base.erase(dot);
        return base;
    }();
    return name;
}

uint16_t LanguageIdFromLocaleName(std::string_view name) {
    // Cuts at the first territory, encoding or modifier mark: "de_DE.UTF-8" leaves "de". Without a
    // mark, `end` is npos and the whole name is the code.
    const size_t end = name.find_first_of("_.@-");
    std::string code(name.substr(0, end));
    for (char& c : code)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Several codes share a primary number, so the result does not always tell them apart: "nb",
    // "nn" and "no" all give 0x0414.
    for (const TLanguage& lang : kLanguages)
        if (code == lang.Code) return static_cast<uint16_t>((kSubLangDefault << 10) | lang.Primary);
    return 0;
}

}  // namespace qv
