// The console on Windows: questions and the password prompt on CONIN$/CONOUT$, UTF-16 through the
// console calls so that any text shows as it is.
#include "cli/Terminal.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdlib>

#include "cli/StopSignal.h"
#include "core/WideText_win32.h"

namespace qv {

namespace {

// The longest line kept; the rest of a longer line is read and dropped.
constexpr size_t kMaxLine = 4096;

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

bool IsConsole(HANDLE h) {
    DWORD mode = 0;
    return h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

// Echo off (the typed characters are not shown) for the lifetime of the object.
class TEchoOff {
public:
    TEchoOff(HANDLE in, bool active) : FIn(in) {
        if (!active || !GetConsoleMode(in, &FSaved)) return;
        FActive = SetConsoleMode(in, (FSaved & ~DWORD(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
    }
    ~TEchoOff() {
        if (FActive) SetConsoleMode(FIn, FSaved);
    }
    TEchoOff(const TEchoOff&) = delete;
    TEchoOff& operator=(const TEchoOff&) = delete;

private:
    HANDLE FIn;
    DWORD FSaved = 0;
    bool FActive = false;
};

UINT gSavedOutputCp = 0;

void RestoreOutputCp() {
    if (gSavedOutputCp != 0) SetConsoleOutputCP(gSavedOutputCp);
}

}  // namespace

std::unique_ptr<TTerminal> TTerminal::Open() {
    HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) return nullptr;
    HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE || !IsConsole(in)) {
        CloseHandle(in);
        if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
        return nullptr;
    }
    const int inFd = _open_osfhandle(reinterpret_cast<intptr_t>(in), _O_RDONLY | _O_BINARY);
    const int outFd = _open_osfhandle(reinterpret_cast<intptr_t>(out), _O_WRONLY | _O_BINARY);
    if (inFd < 0 || outFd < 0) {
        if (inFd >= 0) _close(inFd);
        else CloseHandle(in);
        if (outFd >= 0) _close(outFd);
        else CloseHandle(out);
        return nullptr;
    }
    return std::make_unique<TTerminal>(inFd, outFd);
}

TTerminal::~TTerminal() {
    _close(FFd);
    if (FOutFd != FFd) _close(FOutFd);
}

bool WriteFully(int fd, std::string_view text) {
    HANDLE h = HandleOf(fd);
    if (h == INVALID_HANDLE_VALUE) return false;
    if (IsConsole(h)) {
        // The console takes UTF-16 whatever its code page.
        const std::wstring wide = Utf8ToWide(text);
        std::wstring_view rest = wide;
        while (!rest.empty()) {
            DWORD put = 0;
            if (!WriteConsoleW(h, rest.data(), static_cast<DWORD>(std::min<size_t>(rest.size(), 16384)), &put, nullptr) ||
                put == 0)
                return false;
            rest.remove_prefix(put);
        }
        return true;
    }
    while (!text.empty()) {
        DWORD put = 0;
        if (!WriteFile(h, text.data(), static_cast<DWORD>(std::min<size_t>(text.size(), 1u << 30)), &put, nullptr) ||
            put == 0)
            return false;
        text.remove_prefix(put);
    }
    return true;
}

void TTerminal::Write(std::string_view text) { WriteFully(FOutFd, text); }

TTermRead TTerminal::ReadLine(TSecretBytes& line, bool secret, std::string_view prompt) {
    HANDLE in = HandleOf(FFd);
    TEchoOff echo(in, secret);
    Write(prompt);
    // Built in buffers that never reallocate, so no copy of a password is left behind.
    std::wstring buffer;
    buffer.reserve(kMaxLine);
    TTermRead result = TTermRead::trFailed;
    wchar_t chunk[256];
    for (;;) {
        if (StopRequested()) {
            result = TTermRead::trStopped;
            break;
        }
        DWORD got = 0;
        if (!ReadConsoleW(in, chunk, 256, &got, nullptr)) {
            if (StopRequested()) result = TTermRead::trStopped;
            break;
        }
        // Ctrl-C ends the read with nothing (the stop handler has run or runs now on its own thread).
        if (got == 0) {
            Sleep(50);
            if (StopRequested()) result = TTermRead::trStopped;
            else continue;
            break;
        }
        bool done = false;
        for (DWORD i = 0; i < got && !done; ++i) {
            const wchar_t c = chunk[i];
            if (c == L'\r' || c == L'\n') {
                result = TTermRead::trLine;
                done = true;
            } else if (c == 0x1A && buffer.empty()) {
                // Ctrl-Z on an empty line: the end, as Ctrl-D on a terminal.
                result = TTermRead::trEnd;
                done = true;
            } else if (buffer.size() < kMaxLine) {
                buffer.push_back(c);
            }
        }
        SecureZeroMemory(chunk, sizeof chunk);
        if (done) break;
    }
    if (result == TTermRead::trLine) {
        std::string bytes = WideToUtf8(buffer);
        line.Assign(bytes);
        SecureZeroMemory(bytes.data(), bytes.size());
    }
    SecureZeroMemory(buffer.data(), buffer.capacity() * sizeof(wchar_t));
    // Without echo the line end was not shown either.
    if (secret || result == TTermRead::trStopped) Write("\n");
    return result;
}

bool IsTerminal(int fd) {
    HANDLE h = HandleOf(fd);
    DWORD mode = 0;
    if (h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &mode)) return false;
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
           SetConsoleMode(h, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

int TerminalColumns(int fd) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(HandleOf(fd), &info)) return info.srWindow.Right - info.srWindow.Left + 1;
    return 80;
}

void PrepareConsole() {
    const UINT current = GetConsoleOutputCP();
    if (current == 0 || current == CP_UTF8) return;
    if (SetConsoleOutputCP(CP_UTF8)) {
        gSavedOutputCp = current;
        std::atexit(RestoreOutputCp);
    }
}

}  // namespace qv
