/*
 * Gives portable code the Windows error codes under neutral names, turns a code into the system's
 * text as UTF-8, and groups codes that report the same kind of failure. The constants stand for
 * one code each; the two tests accept the several codes Windows uses for a missing entry or a full
 * medium.
 */
#include <windows.h>

#include "core/SystemError.h"
#include "core/WideText_win32.h"

namespace qv {

namespace {
// Codes of newer systems than the headers of this compiler know.
constexpr int kDirectoryNotSupported = 336;  // ERROR_DIRECTORY_NOT_SUPPORTED
constexpr int kDiskQuotaExceeded = 1295;     // ERROR_DISK_QUOTA_EXCEEDED
}  // namespace

const int errNoEntry = ERROR_FILE_NOT_FOUND;
const int errNotFolder = ERROR_DIRECTORY;
const int errIsFolder = kDirectoryNotSupported;
const int errNotSupported = ERROR_NOT_SUPPORTED;
const int errMediumFull = ERROR_DISK_FULL;
const int errInvalid = ERROR_INVALID_PARAMETER;

std::string SystemErrorText(int err) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the call stores a new buffer's address in `text`, hence the cast, and
    // LocalFree must release it. IGNORE_INSERTS leaves placeholders such as %1 unexpanded, as no
    // arguments are passed.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, static_cast<DWORD>(err), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text ? text : L"", n);
    if (text) LocalFree(text);
    // The system's texts end in a line break (and often a full stop, which stays).
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    // Reached when the system has no text for the code. The number is printed unsigned, so -1
    // appears as 4294967295.
    if (message.empty()) return "System error " + std::to_string(static_cast<unsigned>(err));
    return WideToUtf8(message);
}

bool IsNoEntryError(int err) {
    switch (err) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return true;
        default:
            return false;
    }
}

bool IsMediumFullError(int err) {
    return err == ERROR_DISK_FULL || err == ERROR_HANDLE_DISK_FULL || err == kDiskQuotaExceeded;
}

}  // namespace qv
