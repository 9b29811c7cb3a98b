// System information on Windows: known folders, user and computer names, the version of Windows,
// the user's interface language.
#include "core/SysInfo.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "core/FileSystem.h"
#include "core/SysInfoPlatform.h"
#include "core/WideText_win32.h"

namespace qv {

namespace {

// A value read into a buffer of `size` characters by `read`, which returns the characters written
// (without the terminator); "" when it fails.
template <typename Read>
std::string ReadText(DWORD size, Read read) {
    std::wstring buffer(size, L'\0');
    const DWORD n = read(buffer.data(), size);
    if (n == 0 || n >= size) return {};
    buffer.resize(n);
    return WideToUtf8(buffer);
}

// The value of one environment variable written as "%NAME%", into a buffer of 1024 characters; `ok` is
// false when the call fails or the variable is not set (the text then comes back unexpanded).
std::string Expand(const wchar_t* text, bool& ok) {
    wchar_t buffer[1024];
    const DWORD n = ExpandEnvironmentStringsW(text, buffer, 1024);
    ok = n != 0 && n <= 1024 && buffer[0] != L'%';
    return ok ? WideToUtf8(buffer) : std::string();
}

const KNOWNFOLDERID* KnownFolder(int folder) {
    switch (folder) {
        case CSIDL_DESKTOP: return &FOLDERID_Desktop;
        case CSIDL_PERSONAL: return &FOLDERID_Documents;
        case CSIDL_FAVORITES: return &FOLDERID_Favorites;
        case CSIDL_APPDATA: return &FOLDERID_RoamingAppData;
        case CSIDL_LOCAL_APPDATA: return &FOLDERID_LocalAppData;
        case CSIDL_PROGRAM_FILES: return &FOLDERID_ProgramFiles;
        case CSIDL_PROGRAM_FILESX86: return &FOLDERID_ProgramFilesX86;
        case CSIDL_PROGRAM_FILES_COMMON: return &FOLDERID_ProgramFilesCommon;
        case CSIDL_PROGRAM_FILES_COMMONX86: return &FOLDERID_ProgramFilesCommonX86;
        default: return nullptr;
    }
}

std::string ReadProgramFile() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0) return {};
        if (n < name.size()) {
            name.resize(n);
            return WithoutLongPrefix(name);
        }
        if (name.size() >= 32768) return {};
        name.resize(name.size() * 2);
    }
}

using TGetUserDefaultUILanguage = LANGID(WINAPI*)();

// Looked up by name when the program starts, as systems before it lack the call.
const TGetUserDefaultUILanguage kGetUiLanguage = reinterpret_cast<TGetUserDefaultUILanguage>(
    reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetUserDefaultUILanguage")));

}  // namespace

bool MakeSettingsFolders(const std::string& path) {
    // Below the user's application-data folder, whose access list the new folders inherit.
    return LongForceDirectories(path);
}

std::string GetSpecialFolder(int folder) {
    const KNOWNFOLDERID* id = KnownFolder(folder);
    if (!id) return {};
    PWSTR path = nullptr;
    if (FAILED(SHGetKnownFolderPath(*id, 0, nullptr, &path))) {
        CoTaskMemFree(path);
        return {};
    }
    std::string out = WideToUtf8(path);
    CoTaskMemFree(path);
    SetLastError(0);
    while (out.size() > 3 && out.back() == '\\') out.pop_back();
    return out;
}

const std::string& ProgramFile() {
    static const std::string file = ReadProgramFile();
    return file;
}

std::string GetWindowsDir() {
    return ReadText(261, [](wchar_t* b, DWORD n) { return GetWindowsDirectoryW(b, n); });
}

std::string GetTempDir() {
    return ReadText(261, [](wchar_t* b, DWORD n) { return GetTempPathW(n, b); });
}

std::string GetLogonUserName() {
    return ReadText(1024, [](wchar_t* b, DWORD n) {
        DWORD size = n;
        return GetUserNameW(b, &size) ? size - 1 : 0;
    });
}

std::string GetLocalComputerName() {
    return ReadText(1024, [](wchar_t* b, DWORD n) {
        DWORD size = n;
        return GetComputerNameW(b, &size) ? size : 0;
    });
}

std::string GetProfileDir() {
    bool ok = false;
    const std::string dir = Expand(L"%USERPROFILE%", ok);
    return ok && !dir.empty() ? dir : GetWindowsDir();
}

std::string GetAllUsersDir() {
    bool ok = false;
    const std::string dir = Expand(L"%ALLUSERSPROFILE%", ok);
    return ok ? dir : GetWindowsDir();
}

std::string GetPublicDir() {
    bool ok = false;
    const std::string dir = Expand(L"%PUBLIC%", ok);
    return ok ? dir : std::string();
}

void GetWinVersion(TWinVersion& version) {
    version = TWinVersion{};
    // The version the system really has: GetVersionExW answers what the program's manifest allows.
    using TRtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    const auto getVersion = reinterpret_cast<TRtlGetVersion>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!getVersion || getVersion(&info) != 0) return;
    version.Platform = static_cast<uint8_t>(info.dwPlatformId);
    version.Major = static_cast<int32_t>(info.dwMajorVersion);
    version.Minor = static_cast<int32_t>(info.dwMinorVersion);
    version.Build = static_cast<int32_t>(info.dwBuildNumber);
    version.SuiteMask = info.wSuiteMask;
    version.ProductType = info.wProductType;
    version.ServicePack = WideToUtf8(info.szCSDVersion).substr(0, 127);
}

bool IsNative64() {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    using TGetNativeSystemInfo = void(WINAPI*)(SYSTEM_INFO*);
    using TIsWow64Process = BOOL(WINAPI*)(HANDLE, BOOL*);
    const auto nativeInfo = reinterpret_cast<TGetNativeSystemInfo>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "GetNativeSystemInfo")));
    if (!nativeInfo) return false;
    SYSTEM_INFO info{};
    nativeInfo(&info);
    if (info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_INTEL) return false;
    const auto isWow64 = reinterpret_cast<TIsWow64Process>(reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process")));
    BOOL wow64 = FALSE;
    if (!isWow64 || !isWow64(GetCurrentProcess(), &wow64)) return false;
    return !wow64;
}

uint16_t GetUserUILanguage() { return kGetUiLanguage ? kGetUiLanguage() : 0; }

}  // namespace qv
