/*
 * Converts between UTF-8 and UTF-16, and uses this to put paths into the extended-length form and
 * take them out again. Both converters ask for the length first and then fill a string of that
 * size, and a failed length call gives an empty string.
 */
#include "core/WideText_win32.h"

#include <windows.h>

#include "core/PathText.h"

namespace qv {

std::wstring Utf8ToWide(std::string_view text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string WideToUtf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring LongPathW(std::string_view path) {
    if (path.empty()) return {};
    const std::wstring wide = Utf8ToWide(path);
    if (wide.rfind(L"\\\\?\\", 0) == 0) return wide;
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0) return wide;
        // On success n leaves out the terminator; with too small a buffer it is the needed size
        // including it, so another pass runs with that size.
        if (n < full.size()) {
            full.resize(n);
            break;
        }
        full.resize(n);
    }
    return Utf8ToWide(MakeLongPath(WideToUtf8(full)));
}

std::string WithoutLongPrefix(std::wstring_view path) {
    // This prefix must be tested first, because it also begins with the shorter one.
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return "\\\\" + WideToUtf8(path.substr(8));
    if (path.rfind(L"\\\\?\\", 0) == 0) return WideToUtf8(path.substr(4));
    return WideToUtf8(path);
}

}  // namespace qv
