// Code pages other than Windows-1252 through the system's conversions (MultiByteToWideChar and
// WideCharToMultiByte), named as iconv names them.
#include <windows.h>

#include <cctype>
#include <string>
#include <string_view>

namespace qv {

namespace {

// The code page number of a name such as "WINDOWS-1251", "CP850", "IBM437", "ISO-8859-2" or "UTF-8";
// 0 when the name is not known.
UINT CodePageNumber(const std::string& name) {
    std::string n;
    for (char c : name)
        if (c != '-' && c != '_') n += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto number = [&](std::string_view prefix) -> UINT {
        if (n.size() <= prefix.size() || n.compare(0, prefix.size(), prefix) != 0) return 0;
        UINT v = 0;
        for (size_t i = prefix.size(); i < n.size(); ++i) {
            if (n[i] < '0' || n[i] > '9' || v > 100000) return 0;
            v = v * 10 + static_cast<UINT>(n[i] - '0');
        }
        return v;
    };
    if (n == "UTF8") return CP_UTF8;
    if (n == "ASCII" || n == "USASCII") return 20127;
    if (n == "KOI8R") return 20866;
    if (n == "KOI8U") return 21866;
    if (n == "SHIFTJIS" || n == "SJIS") return 932;
    if (n == "GBK" || n == "GB2312") return 936;
    if (n == "BIG5") return 950;
    if (n == "EUCKR") return 949;
    if (UINT v = number("WINDOWS")) return v;
    if (UINT v = number("CP")) return v;
    if (UINT v = number("IBM")) return v;
    if (UINT v = number("ISO8859")) return v <= 16 ? 28590 + v : 0;
    return 0;
}

}  // namespace

bool SystemKnowsCodePage(const std::string& codePage) {
    const UINT cp = CodePageNumber(codePage);
    return cp != 0 && IsValidCodePage(cp);
}

// Converts `in` from one code page to another; what cannot be converted becomes '?'.
bool ConvertWithSystem(std::string_view in, const std::string& from, const std::string& to, std::string& out) {
    const UINT fromCp = CodePageNumber(from), toCp = CodePageNumber(to);
    if (!SystemKnowsCodePage(from) || !SystemKnowsCodePage(to)) return false;
    out.clear();
    if (in.empty()) return true;
    // Sized once for the worst case, so that passwords leave no copies behind in freed buffers.
    std::wstring wide(in.size() + 1, L'\0');
    const int n = MultiByteToWideChar(fromCp, 0, in.data(), static_cast<int>(in.size()), wide.data(),
                                      static_cast<int>(wide.size()));
    // Invalid UTF-8 became U+FFFD, which no 8-bit code page holds: '?' below.
    out.assign(in.size() * 4 + 8, '\0');
    const BOOL noDefault = toCp == CP_UTF8;
    int m = 0;
    if (n > 0) {
        // No "best fit" ("ü" as "u" in CP1251): a character the code page lacks becomes '?', as iconv does.
        auto convert = [&](DWORD flags) {
            return WideCharToMultiByte(toCp, flags, wide.data(), n, out.data(), static_cast<int>(out.size()),
                                       noDefault ? nullptr : "?", nullptr);
        };
        m = convert(noDefault ? 0 : WC_NO_BEST_FIT_CHARS);
        // A few code pages (the ISO-2022 and EBCDIC families) take no flags.
        if (m == 0 && !noDefault && GetLastError() == ERROR_INVALID_FLAGS) m = convert(0);
    }
    SecureZeroMemory(wide.data(), wide.size() * sizeof(wchar_t));
    out.resize(static_cast<size_t>(m > 0 ? m : 0));
    return true;
}

}  // namespace qv
