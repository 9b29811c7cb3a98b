/*
 * Implements the system-dependent test helpers with the Win32 API: the temporary folder, write
 * times, starting commands and the environment. Paths and names arrive as UTF-8 and are widened
 * just before a system call. Entry points for existing files go through LongPathW. Links are
 * handled as entries of their own, both when a tree is removed and when times are read or set.
 * Missing entries are reported by a return value, whereas a temporary folder that cannot be made
 * throws.
 */
#include "support/TestSupport.h"

#include <windows.h>

#include <cstdlib>
#include <random>
#include <stdexcept>

#include "core/UniqueHandle_win32.h"
#include "core/WideText_win32.h"

namespace qvtest {

namespace {

// Removes a folder's contents and the folder itself, read-only entries too; a reparse point is removed
// as such, never followed. `dir` is in the extended-length form.
void RemoveTree(const std::wstring& dir) {
    // Works depth first, since RemoveDirectoryW takes empty folders alone. Failures are ignored,
    // so an entry that cannot be deleted leaves its parent folders behind and the rest still goes.
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileExW((dir + L"\\*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = dir + L"\\" + name;
            // DeleteFileW and RemoveDirectoryW refuse read-only entries, so the attribute is
            // cleared first.
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            const DWORD attr = entry.dwFileAttributes;
            // There are three cases: a real folder is emptied by recursion, a folder link or
            // junction is removed without entering it, and anything else is deleted as a file.
            // Recursing into a link would delete the contents of its target.
            if ((attr & FILE_ATTRIBUTE_DIRECTORY) && !(attr & FILE_ATTRIBUTE_REPARSE_POINT))
                RemoveTree(path);
            else if (attr & FILE_ATTRIBUTE_DIRECTORY)
                RemoveDirectoryW(path.c_str());
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(find, &entry));
        // An open search handle keeps the folder in use, so it has to be closed before the folder
        // is removed below.
        FindClose(find);
    }
    SetFileAttributesW(dir.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(dir.c_str());
}

}  // namespace

TempDir::TempDir() {
    wchar_t base[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, base);
    // On success the result is the length without the final null; a larger value means the buffer
    // was too small and holds no usable path.
    if (n == 0 || n > MAX_PATH) throw std::runtime_error("GetTempPathW failed");
    // A name nobody can have taken before us: CreateDirectoryW fails on an existing one, and then we draw again.
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t name[32];
        swprintf(name, 32, L"qvtest-%08x", static_cast<unsigned>(random()));
        // GetTempPathW ends its result with a backslash, so the name can follow directly.
        const std::wstring path = std::wstring(base) + name;
        if (CreateDirectoryW(path.c_str(), nullptr)) {
            FPath = qv::WideToUtf8(path);
            return;
        }
        // Another error, such as a missing parent or denied access, would not go away with a new
        // name, so drawing again is pointless.
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() { RemoveTree(qv::LongPathW(FPath)); }

namespace {

// FILETIME counts 100 ns from 1601; the tests count seconds from 1970.
constexpr int64_t kUnixEpochTicks = 116444736000000000LL;

// Backup semantics are what lets CreateFileW open a folder, and the reparse flag opens a link
// itself instead of its target. Sharing everything avoids a refusal because of the access this
// handle would deny to others.
qv::TUniqueHandle OpenEntry(const std::string& path, DWORD access) {
    return qv::TUniqueHandle(CreateFileW(qv::LongPathW(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                         nullptr));
}

}  // namespace

int64_t WriteTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(qv::LongPathW(path).c_str(), GetFileExInfoStandard, &data)) return -1;
    // The two 32-bit halves are joined by hand, as a FILETIME need not be aligned for reading as
    // one 64-bit number.
    const int64_t ticks = (static_cast<int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    // Ten million ticks make a second, so 116444736010000000 gives 1; parts of a second are
    // dropped.
    return (ticks - kUnixEpochTicks) / 10000000;
}

void SetWriteTime(const std::string& path, int64_t seconds) {
    const qv::TUniqueHandle h = OpenEntry(path, FILE_WRITE_ATTRIBUTES);
    const uint64_t ticks = static_cast<uint64_t>(seconds * 10000000 + kUnixEpochTicks);
    FILETIME t{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    // The null pointer leaves the creation time as it is. If the entry could not be opened,
    // nothing is set and the caller is not told.
    if (h) SetFileTime(h.Get(), nullptr, &t, &t);
}

bool Exists(const std::string& path) {
    return GetFileAttributesW(qv::LongPathW(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

int Run(const std::string& commandLine, std::string* output) {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return -1;
    qv::TUniqueHandle reader(readEnd), writer(writeEnd);
    // The pipe was created with both ends inheritable, but the child needs just the write end; it
    // must not get a copy of the read end.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    // Both streams share one pipe, so error messages land in `output` among the normal text.
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    // Held in a named string because CreateProcessW may write into the command line it is given.
    std::wstring line = L"cmd.exe /c " + qv::Utf8ToWide(commandLine);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &process))
        return -1;
    qv::TUniqueHandle processHandle(process.hProcess), threadHandle(process.hThread);
    writer.Reset();  // the pipe ends when the child's copies of the write end go

    char buf[4096];
    DWORD got = 0;
    // The pipe is drained before the wait, even when nobody wants the output: a child that filled
    // the pipe would block on writing while this side waited for it to end. ReadFile fails once
    // the last write end is closed, which ends the loop.
    while (ReadFile(readEnd, buf, sizeof buf, &got, nullptr) && got > 0)
        if (output) output->append(buf, got);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (!GetExitCodeProcess(process.hProcess, &code)) return -1;
    return static_cast<int>(code);
}

bool HaveTool(const std::string& name) {
    wchar_t found[MAX_PATH];
    // The extension is added to a name that has none, so "zip" finds zip.exe. The path found is
    // not used; a length above 0 is enough.
    return SearchPathW(nullptr, qv::Utf8ToWide(name).c_str(), L".exe", MAX_PATH, found, nullptr) > 0;
}

bool ChildSeesVariable(const std::string& name) {
    // cmd's "set NAME" fails when no variable begins with that name.
    return Run("set " + name) == 0;
}

bool RunningAsRoot() { return false; }

void SetEnv(const std::string& name, const std::string& value) {
    const std::wstring wideName = qv::Utf8ToWide(name), wideValue = qv::Utf8ToWide(value);
    // The C runtime's copy (getenv) and the process's block (GetEnvironmentVariableW) both.
    _wputenv_s(wideName.c_str(), wideValue.c_str());
    SetEnvironmentVariableW(wideName.c_str(), wideValue.c_str());
}

std::string NativeName(const std::string& name) {
    std::string out = name;
    // The leading "/" that TempDir's operator/ puts before the name is converted too: "/a/b"
    // becomes "\a\b".
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

void UnsetEnv(const std::string& name) {
    const std::wstring wideName = qv::Utf8ToWide(name);
    _wputenv_s(wideName.c_str(), L"");
    // A null value deletes the variable from the process's block, where an empty string would
    // leave it defined.
    SetEnvironmentVariableW(wideName.c_str(), nullptr);
}

}  // namespace qvtest
