// System information on Linux: XDG folders, user and host names, kernel version, locale language.
#include "core/SysInfo.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <vector>

namespace qv {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string WithoutTrailingDelim(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// An XDG base directory: the variable when it holds an absolute path (relative ones are invalid and
// ignored), else $HOME + the default; "" when neither is known.
std::string XdgBaseDir(const char* variable, const char* homeDefault) {
    std::string v = Env(variable);
    if (!v.empty() && v.front() == '/') return WithoutTrailingDelim(v);
    const std::string home = Env("HOME");
    if (home.empty() || home.front() != '/') return {};
    return WithoutTrailingDelim(home) + homeDefault;
}

// One entry of user-dirs.dirs: XDG_xxx_DIR="$HOME/Something" or an absolute path in double quotes.
std::string UserDirFromFile(const std::string& key) {
    const std::string config = XdgBaseDir("XDG_CONFIG_HOME", "/.config");
    if (config.empty()) return {};
    std::ifstream in(config + "/user-dirs.dirs");
    if (!in) return {};
    const std::string home = WithoutTrailingDelim(Env("HOME"));
    std::string line, found;
    while (std::getline(in, line)) {
        size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line[i] == '#') continue;
        if (line.compare(i, key.size(), key) != 0) continue;
        i += key.size();
        if (i >= line.size() || line[i] != '=') continue;
        ++i;
        if (i >= line.size() || line[i] != '"') continue;
        ++i;
        std::string value;
        bool closed = false;
        for (; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                value += line[++i];
            } else if (line[i] == '"') {
                closed = true;
                break;
            } else {
                value += line[i];
            }
        }
        if (!closed) continue;
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
            if (home.empty()) continue;
            value = home + value.substr(5);
        } else if (value.empty() || value.front() != '/') {
            continue;
        }
        found = WithoutTrailingDelim(value);  // the last assignment wins, as in a shell
    }
    return found;
}

std::string HomeSub(const char* sub) {
    const std::string home = Env("HOME");
    if (home.empty() || home.front() != '/') return {};
    return WithoutTrailingDelim(home) + sub;
}

std::string ReadProgramFile() {
    std::vector<char> buf(4096);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
        if (buf.size() >= (1u << 20)) return {};
        buf.resize(buf.size() * 2);
    }
}

// mkdir -p with private modes for folders we create (the XDG rule for configuration folders).
bool MakeDirectories(const std::string& path) {
    if (path.empty()) return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    size_t pos = 1;
    for (;;) {
        pos = path.find('/', pos);
        const std::string part = path.substr(0, pos);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (pos == std::string::npos) break;
        ++pos;
    }
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::mutex gAppSubDirLock;
std::string gAppSubDir = "Quorvel5/";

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
constexpr uint16_t kSubLangDefault = 0x01;

}  // namespace

std::string GetSpecialFolder(int folder) {
    switch (folder) {
        case CSIDL_APPDATA:
            return XdgBaseDir("XDG_CONFIG_HOME", "/.config");
        case CSIDL_LOCAL_APPDATA:
            return XdgBaseDir("XDG_DATA_HOME", "/.local/share");
        case CSIDL_PERSONAL: {
            std::string dir = UserDirFromFile("XDG_DOCUMENTS_DIR");
            return dir.empty() ? HomeSub("") : dir;
        }
        case CSIDL_DESKTOP: {
            std::string dir = UserDirFromFile("XDG_DESKTOP_DIR");
            return dir.empty() ? HomeSub("/Desktop") : dir;
        }
        default:
            return {};
    }
}

void SetAppSubDir(const std::string& subDir) {
    std::lock_guard lock(gAppSubDirLock);
    gAppSubDir = subDir;
    // Start-up may hand over the name with the other platform's delimiter ("Quorvel5\").
    if (!gAppSubDir.empty() && gAppSubDir.back() == '\\') gAppSubDir.back() = '/';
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
        std::string sub = AppSubDir();
        settings = appData + "/" + sub;
        if (!settings.empty() && settings.back() != '/') settings += '/';
        if (create && !MakeDirectories(WithoutTrailingDelim(settings))) settings = PrgPath();
    }
    documents = GetSpecialFolder(CSIDL_PERSONAL) + "/";
    programFiles = GetSpecialFolder(CSIDL_PROGRAM_FILES) + "/";
}

const std::string& ProgramFile() {
    static const std::string file = ReadProgramFile();
    return file;
}

const std::string& PrgPath() {
    static const std::string path = [] {
        const std::string& file = ProgramFile();
        const size_t slash = file.rfind('/');
        return slash == std::string::npos ? std::string("./") : file.substr(0, slash + 1);
    }();
    return path;
}

const std::string& PrgName() {
    static const std::string name = [] {
        const std::string& file = ProgramFile();
        const size_t slash = file.rfind('/');
        std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
        const size_t dot = base.rfind('.');
        if (dot != std::string::npos && dot > 0) base.erase(dot);
        return base;
    }();
    return name;
}

std::string GetWindowsDir() { return "/etc"; }

std::string GetTempDir() {
    std::string dir = Env("TMPDIR");
    if (dir.empty() || dir.front() != '/') dir = "/tmp";
    if (dir.back() != '/') dir += '/';
    return dir;
}

std::string GetLogonUserName() {
    std::vector<char> buf(16384);
    passwd pw {};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_name)
        return result->pw_name;
    std::string name = Env("USER");
    return name.empty() ? Env("LOGNAME") : name;
}

std::string GetLocalComputerName() {
    char buf[1024] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0) return {};
    std::string name(buf);
    const size_t dot = name.find('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

std::string GetProfileDir() {
    const std::string home = Env("HOME");
    return home.empty() ? GetWindowsDir() : WithoutTrailingDelim(home);
}

std::string GetAllUsersDir() {
    const std::string dirs = Env("XDG_CONFIG_DIRS");
    const std::string first = dirs.substr(0, dirs.find(':'));
    if (!first.empty() && first.front() == '/') return WithoutTrailingDelim(first);
    return "/etc/xdg";
}

std::string GetPublicDir() { return UserDirFromFile("XDG_PUBLICSHARE_DIR"); }

void GetWinVersion(TWinVersion& version) {
    version = TWinVersion {};
    version.Platform = 2;
    version.ProductType = 1;
    utsname u {};
    if (::uname(&u) != 0) return;
    int32_t* parts[] = {&version.Major, &version.Minor, &version.Build};
    const char* p = u.release;
    for (int32_t* part : parts) {
        if (*p < '0' || *p > '9') break;
        int64_t v = 0;
        while (*p >= '0' && *p <= '9') {
            if (v < 100000000) v = v * 10 + (*p - '0');
            ++p;
        }
        *part = static_cast<int32_t>(v);
        if (*p != '.') break;
        ++p;
    }
    version.ServicePack = std::string(u.version).substr(0, 127);
}

bool IsNative64() { return sizeof(void*) == 8; }

uint16_t LanguageIdFromLocaleName(std::string_view name) {
    const size_t end = name.find_first_of("_.@-");
    std::string code(name.substr(0, end));
    for (char& c : code)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const TLanguage& lang : kLanguages)
        if (code == lang.Code) return static_cast<uint16_t>((kSubLangDefault << 10) | lang.Primary);
    return 0;
}

uint16_t GetUserUILanguage() {
    // LANGUAGE is a colon-separated priority list; its first entry counts.
    std::string value = Env("LANGUAGE");
    value = value.substr(0, value.find(':'));
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (!value.empty()) break;
        value = Env(name);
    }
    return LanguageIdFromLocaleName(value);
}

}  // namespace qv
