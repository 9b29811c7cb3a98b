// System information on Linux: XDG folders, user and host names, kernel version, locale language.
#include "core/SysInfo.h"
#include "core/SysInfoPlatform.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace qv {

namespace {

// An unset variable and an empty one both come back as "", so callers need only one test.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The size test keeps "/" itself from shrinking to an empty path.
std::string WithoutTrailingDelim(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// An XDG base directory: the variable when it holds an absolute path (relative ones are invalid and
// ignored), else $HOME + the default; "" when neither is known.
std::string XdgBaseDir(const char* variable, const char* homeDefault) {
    // `homeDefault` must begin with a slash, since it is appended directly to the trimmed home
    // folder.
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
        // The key must be followed directly by '=', as tested below, so a longer name that merely
        // starts with the key is not taken for it.
        if (line.compare(i, key.size(), key) != 0) continue;
        i += key.size();
        if (i >= line.size() || line[i] != '=') continue;
        ++i;
        if (i >= line.size() || line[i] != '"') continue;
        ++i;
        std::string value;
        bool closed = false;
        for (; i < line.size(); ++i) {
            // A backslash makes the next character literal, so an escaped quote joins the value
            // instead of ending it.
            if (line[i] == '\\' && i + 1 < line.size()) {
                value += line[++i];
            } else if (line[i] == '"') {
                closed = true;
                break;
            } else {
                value += line[i];
            }
        }
        // A line without its closing quote is skipped whole; a value found on an earlier line
        // stays.
        if (!closed) continue;
        // $HOME counts only as a whole first component: with HOME=/home/u, "$HOME/Docs" becomes
        // "/home/u/Docs", while "$HOMEX/Docs" falls to the next branch and is skipped as not
        // absolute.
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

// Builds on $HOME alone, with no variable to override it; an empty `sub` gives the home folder
// itself.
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
        // readlink adds no terminator and cuts a long path silently. A completely filled buffer
        // may thus hold a cut path and is doubled for another try, from 4096 bytes up to 1 MiB,
        // after which the result is "".
        if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
        if (buf.size() >= (1u << 20)) return {};
        buf.resize(buf.size() * 2);
    }
}

}  // namespace

// mkdir -p with private modes for folders we create (the XDG rule for configuration folders).
bool MakeSettingsFolders(const std::string& path) {
    if (path.empty()) return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    // Starting at 1 skips the leading slash, so no empty first part arises. For "/a/b" the rounds
    // make "/a", then, with `pos` at npos, the full "/a/b".
    size_t pos = 1;
    for (;;) {
        pos = path.find('/', pos);
        const std::string part = path.substr(0, pos);
        // EEXIST is expected for parents already there and for a folder another process makes in
        // the meantime. It also covers a plain file of that name, which is why the final stat
        // decides.
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (pos == std::string::npos) break;
        ++pos;
    }
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string GetSpecialFolder(int folder) {
    switch (folder) {
        case CSIDL_APPDATA:
            return XdgBaseDir("XDG_CONFIG_HOME", "/.config");
        case CSIDL_LOCAL_APPDATA:
            return XdgBaseDir("XDG_DATA_HOME", "/.local/share");
        case CSIDL_PERSONAL: {
            std::string dir = UserDirFromFile("XDG_DOCUMENTS_DIR");
            // Without a usable entry in user-dirs.dirs the home folder itself serves as the
            // documents folder; "" remains when HOME is unset or relative.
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

const std::string& ProgramFile() {
    // Read once; a failed read is kept as "" too, and PrgPath then answers "./".
    static const std::string file = ReadProgramFile();
    return file;
}

std::string GetWindowsDir() { return "/etc"; }

std::string GetTempDir() {
    std::string dir = Env("TMPDIR");
    if (dir.empty() || dir.front() != '/') dir = "/tmp";
    // `dir` cannot be empty here, as the line above replaced an empty value, so back() is valid.
    if (dir.back() != '/') dir += '/';
    return dir;
}

std::string GetLogonUserName() {
    // getpwuid_r puts the strings of the entry into this buffer, so the name is copied into the
    // returned string before the buffer goes. A user id without an entry leaves `result` null and
    // leads to the environment.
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
    // One byte is held back from the zeroed buffer, so the text stays terminated even if the name
    // fills the rest.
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
    // Without a colon, find gives npos and the whole value is the first entry. A relative first
    // entry leads to the default; later entries are not tried.
    const std::string first = dirs.substr(0, dirs.find(':'));
    if (!first.empty() && first.front() == '/') return WithoutTrailingDelim(first);
    return "/etc/xdg";
}

std::string GetPublicDir() { return UserDirFromFile("XDG_PUBLICSHARE_DIR"); }

void GetWinVersion(TWinVersion& version) {
    // Resetting first means a failed uname still leaves defined values: platform 2, product type 1
    // and zeros for the version.
    version = TWinVersion {};
    version.Platform = 2;
    version.ProductType = 1;
    utsname u {};
    if (::uname(&u) != 0) return;
    int32_t* parts[] = {&version.Major, &version.Minor, &version.Build};
    const char* p = u.release;
    // Stops at the first part that is not a number or not followed by a dot: "6.1.0-18-amd64"
    // gives 6, 1, 0, and "6.8-rc1" gives 6, 8 with Build left at 0.
    for (int32_t* part : parts) {
        if (*p < '0' || *p > '9') break;
        int64_t v = 0;
        while (*p >= '0' && *p <= '9') {
            // Digits are added only while v is below 100000000, so v ends at 999999999 at most and
            // fits int32_t. Further digits are passed over but still consumed, which keeps `p` on
            // course for the dot.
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

uint16_t GetUserUILanguage() {
    // LANGUAGE is a colon-separated priority list; its first entry counts.
    std::string value = Env("LANGUAGE");
    // An empty first entry, as in ":de", counts as unset, and the loop goes on to LC_ALL.
    value = value.substr(0, value.find(':'));
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (!value.empty()) break;
        value = Env(name);
    }
    // The first value that is set decides even when its language is unknown: LC_ALL=C gives 0
    // without a look at LANG.
    return LanguageIdFromLocaleName(value);
}

}  // namespace qv
