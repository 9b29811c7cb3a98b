// Password sources on Windows: a file, a command run by the command interpreter (%ComSpec% /c),
// and the environment.
#include "cli/PasswordSource.h"
#include "cli/PasswordSourcePlatform.h"

#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <vector>

#include "cli/CliTexts.h"
#include "core/SystemError.h"
#include "core/Translate.h"
#include "core/UniqueHandle_win32.h"
#include "core/WideText_win32.h"

namespace qv {

namespace {

int LastError() { return static_cast<int>(GetLastError()); }

// One read of `h`; a pipe whose writer closed its end is at its end.
TReadChunk ReadOf(HANDLE h) {
    return [h](char* buffer, size_t size, size_t& n) {
        DWORD got = 0;
        if (!ReadFile(h, buffer, static_cast<DWORD>(size), &got, nullptr)) {
            n = 0;
            return GetLastError() == ERROR_BROKEN_PIPE ? 0 : LastError();
        }
        n = got;
        return 0;
    };
}

// An inheritable copy of one of our standard handles for the command (none when there is none).
TUniqueHandle InheritableStd(DWORD which) {
    HANDLE h = GetStdHandle(which), copy = nullptr;
    if (h == INVALID_HANDLE_VALUE || h == nullptr) return TUniqueHandle();
    if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return TUniqueHandle();
    return TUniqueHandle(copy);
}

}  // namespace

int ReadFileFirstLine(const std::string& path, TSecretBytes& out, bool& opened) {
    const std::wstring wide = LongPathW(path);
    TUniqueHandle h(wide.empty() ? INVALID_HANDLE_VALUE
                                 : CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                               OPEN_EXISTING, 0, nullptr));
    opened = static_cast<bool>(h);
    if (!opened) return wide.empty() ? errNoEntry : LastError();
    return ReadFirstLine(ReadOf(h.Get()), out);
}

bool RunPasswordCommand(const std::string& command, TSecretBytes& password, std::string& why) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        why = FormatText(Translate(clitexts::kPasswordCommandError), SystemErrorText(LastError()));
        return false;
    }
    TUniqueHandle reader(readEnd), writer(writeEnd);
    // Only the writing end goes to the command.
    SetHandleInformation(reader.Get(), HANDLE_FLAG_INHERIT, 0);
    TUniqueHandle input = InheritableStd(STD_INPUT_HANDLE), error = InheritableStd(STD_ERROR_HANDLE);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = input.Get();
    start.hStdOutput = writer.Get();
    start.hStdError = error.Get();
    wchar_t shell[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"ComSpec", shell, MAX_PATH);
    std::wstring interpreter = n > 0 && n < MAX_PATH ? std::wstring(shell, n) : std::wstring(L"cmd.exe");
    // cmd takes the rest of its line after /c as the command, quotes and all (/s keeps them).
    std::wstring line = L"\"" + interpreter + L"\" /d /s /c \"" + Utf8ToWide(command) + L"\"";
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(interpreter.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                        &process)) {
        why = FormatText(Translate(clitexts::kPasswordCommandError), SystemErrorText(LastError()));
        return false;
    }
    TUniqueHandle child(process.hProcess), thread(process.hThread);
    writer.Reset();
    input.Reset();
    error.Reset();
    const int err = ReadFirstLine(ReadOf(reader.Get()), password);
    WaitForSingleObject(child.Get(), INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(child.Get(), &status);
    if (err != 0 || status != 0) {
        password.Clear();
        why = err != 0 ? FormatText(Translate(clitexts::kPasswordCommandError), SystemErrorText(err))
                       : FormatText(Translate(clitexts::kPasswordCommandExit), static_cast<int>(status));
        return false;
    }
    return true;
}

bool TakePasswordFromEnvironment(TSecretBytes& password) {
    const wchar_t* const name = L"QVRESTORE_PASSWORD";
    wchar_t* value = _wgetenv(name);
    if (value == nullptr) return false;
    std::string bytes = WideToUtf8(value);
    password.Assign(bytes);
    WipeBytes(bytes.data(), bytes.size());
    WipeBytes(value, std::wcslen(value) * sizeof(wchar_t));
    // The narrow copy of the C library's environment, where it made one.
    if (char* narrow = std::getenv(kPasswordEnvVar)) WipeBytes(narrow, std::strlen(narrow));
    _wputenv_s(name, L"");
    SetEnvironmentVariableW(name, nullptr);
    return true;
}

}  // namespace qv
