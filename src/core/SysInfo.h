#pragma once
// Where the user's folders are, who and where the program runs, and the user's interface language.
// Folder results carry no trailing delimiter unless a function says otherwise.
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// Special-folder numbers the program asks for (the numbering of the system's shell folders).
// On Linux they map to the XDG base and user directories; folders without an equivalent give "".
inline constexpr int CSIDL_DESKTOP = 0;                   // XDG_DESKTOP_DIR, else $HOME/Desktop
inline constexpr int CSIDL_PERSONAL = 5;                  // XDG_DOCUMENTS_DIR, else $HOME
inline constexpr int CSIDL_FAVORITES = 6;                 // none
inline constexpr int CSIDL_APPDATA = 26;                  // $XDG_CONFIG_HOME, else $HOME/.config
inline constexpr int CSIDL_LOCAL_APPDATA = 28;            // $XDG_DATA_HOME, else $HOME/.local/share
inline constexpr int CSIDL_PROGRAM_FILES = 38;            // none
inline constexpr int CSIDL_PROGRAM_FILESX86 = 42;         // none
inline constexpr int CSIDL_PROGRAM_FILES_COMMON = 43;     // none
inline constexpr int CSIDL_PROGRAM_FILES_COMMONX86 = 44;  // none

// The folder's path without trailing delimiter, or "" when this system has no such folder.
std::string GetSpecialFolder(int folder);

// The product's folder below the user's application-data folder, with trailing delimiter.
// Start-up sets it; "Quorvel5/" until then.
void SetAppSubDir(const std::string& subDir);
std::string AppSubDir();

// settings: the application-data folder + AppSubDir() (created with all parents when `create` is set),
// or PrgPath() when the application-data folder is unknown or cannot be created.
// documents: the documents folder with trailing delimiter ("/" alone when unknown).
// programFiles: the program-files folder with trailing delimiter ("/" alone: Linux has none).
void GetProgramFolders(std::string& settings, std::string& documents, std::string& programFiles, bool create);

// The running program's file (full path), its folder with trailing delimiter, and its name
// without extension. Fixed for the life of the process.
const std::string& ProgramFile();
const std::string& PrgPath();
const std::string& PrgName();

// Stand-in for the system folder: "/etc", the folder of the system's own configuration.
std::string GetWindowsDir();
// $TMPDIR when it names an absolute path, else "/tmp"; always with trailing delimiter.
std::string GetTempDir();
// The name of the user the process runs as (passwd entry of the real user id, else $USER/$LOGNAME).
std::string GetLogonUserName();
// The host name, up to its first dot.
std::string GetLocalComputerName();
// $HOME, or GetWindowsDir() when it is not set.
std::string GetProfileDir();
// The system-wide configuration folder: first entry of $XDG_CONFIG_DIRS, else "/etc/xdg".
std::string GetAllUsersDir();
// XDG_PUBLICSHARE_DIR of the user's user-dirs.dirs, or "" when not configured.
std::string GetPublicDir();

struct TWinVersion {
    uint8_t Platform = 0;    // always 2 here (the modern family)
    int32_t Major = 0;       // kernel release, first number ("6.1.0-18-amd64" -> 6)
    int32_t Minor = 0;       // kernel release, second number
    int32_t Build = 0;       // kernel release, third number
    uint16_t SuiteMask = 0;  // 0
    uint8_t ProductType = 0; // 1 (workstation)
    std::string ServicePack; // the kernel's version text, at most 127 characters
};
void GetWinVersion(TWinVersion& version);

// True for a native 64-bit process (a 32-bit build on a 64-bit system gives false).
bool IsNative64();

// The user's interface language as a Windows language identifier with the default sub-language
// (German 0x0407, French 0x040C, English 0x0409, ...), 0 when unknown. Taken from the first of
// LANGUAGE, LC_ALL, LC_MESSAGES, LANG that is set.
uint16_t GetUserUILanguage();
// The identifier for a POSIX locale or language name such as "de_DE.UTF-8" or "fr"; 0 when unknown
// ("C", "POSIX" and unlisted languages).
uint16_t LanguageIdFromLocaleName(std::string_view name);

}  // namespace qv
