// Password sources on Windows: a file, a command run by the command interpreter (%ComSpec% /c),
// and the environment.
#include "cli/PasswordSource.h"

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

// More than any password line; the rest of a longer output is read and dropped.
constexpr size_t kMaxRead = 64 * 1024;

int LastError() { return static_cast<int>(GetLastError()); }

// Reads up to kMaxRead bytes of the first line from `h` into `out`, then drains the rest.
// Returns 0 or the system's error number.
int ReadFirstLine(HANDLE h, TSecretBytes& out) {
    std::string buffer;
    buffer.reserve(kMaxRead);
    char chunk[4096];
    int err = 0;
    bool lineDone = false;
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, chunk, sizeof chunk, &n, nullptr)) {
            // The writer closed its end: the output is complete.
            if (GetLastError() != ERROR_BROKEN_PIPE) err = LastError();
            break;
        }
        if (n == 0) break;
        if (!lineDone) {
            const size_t room = kMaxRead - buffer.size();
            buffer.append(chunk, std::min<size_t>(room, n));
            lineDone = buffer.find('\n') != std::string::npos || buffer.size() == kMaxRead;
        }
    }
    WipeBytes(chunk, sizeof chunk);
    if (err == 0) out.Assign(FirstLine(buffer));
    WipeBytes(buffer.data(), buffer.capacity());
    return err;
}

class TFilePasswordSource final : public TPasswordSource {
public:
    explicit TFilePasswordSource(std::string path) : FPath(std::move(path)) {}
    std::string Name() const override { return "--password-file"; }

protected:
    bool Load(TSecretBytes& password, std::string& why) override {
        const std::wstring path = LongPathW(FPath);
        TUniqueHandle h(path.empty() ? INVALID_HANDLE_VALUE
                                     : CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                   OPEN_EXISTING, 0, nullptr));
        if (!h) {
            why = FormatText(Translate(clitexts::kPasswordFileUnopened), FPath,
                             SystemErrorText(path.empty() ? errNoEntry : LastError()));
            return false;
        }
        const int err = ReadFirstLine(h.Get(), password);
        if (err != 0) {
            why = FormatText(Translate(clitexts::kPasswordFileUnread), FPath, SystemErrorText(err));
            return false;
        }
        return true;
    }

private:
    std::string FPath;
};

// An inheritable copy of one of our standard handles for the command (none when there is none).
TUniqueHandle InheritableStd(DWORD which) {
    HANDLE h = GetStdHandle(which), copy = nullptr;
    if (h == INVALID_HANDLE_VALUE || h == nullptr) return TUniqueHandle();
    if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return TUniqueHandle();
    return TUniqueHandle(copy);
}

class TCommandPasswordSource final : public TPasswordSource {
public:
    explicit TCommandPasswordSource(std::string command) : FCommand(std::move(command)) {}
    std::string Name() const override { return "--password-command"; }

protected:
    bool Load(TSecretBytes& password, std::string& why) override {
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
        std::wstring line = L"\"" + interpreter + L"\" /d /s /c \"" + Utf8ToWide(FCommand) + L"\"";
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
        const int err = ReadFirstLine(reader.Get(), password);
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

private:
    std::string FCommand;
};

}  // namespace

std::unique_ptr<TPasswordSource> MakeFilePasswordSource(const std::string& path) {
    return std::make_unique<TFilePasswordSource>(path);
}

std::unique_ptr<TPasswordSource> MakeCommandPasswordSource(const std::string& command) {
    return std::make_unique<TCommandPasswordSource>(command);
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
