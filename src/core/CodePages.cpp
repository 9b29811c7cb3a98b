// The table-driven code pages: Windows-1252 and the zip archive's OEM name table.
#include "core/CodePages.h"

#include "core/Utf8.h"

#include <cstdint>
#include <mutex>

namespace qv {

// The system converter, for code pages other than Windows-1252 (CodePages_posix.cpp).
bool ConvertWithSystem(std::string_view in, const std::string& from, const std::string& to, std::string& out);
// Defined once per platform; both versions accept a name only when the converter can work with it
// in each direction, to UTF-8 and from it.
bool SystemKnowsCodePage(const std::string& codePage);

namespace {

// Windows-1252 bytes 0x80-0x9F; 0xA0-0xFF equal their code points.
constexpr char16_t kWin1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
    0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Zip names without the UTF-8 flag: replacement of bytes 0x80-0xFF.
constexpr uint8_t kOemTable[128] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE9, 0xE8, 0xEF, 0xEE, 0xC4, 0xC5,
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0x20, 0x20,
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0x61, 0x6F, 0xBF, 0x20, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,
    0x20, 0x20, 0x20, 0xA6, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x20, 0x20, 0x20, 0x20, 0xAD, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x20, 0xDF, 0xB6, 0x20, 0x20, 0x20, 0xB5, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x20, 0xB1, 0x20, 0x20, 0x20, 0x20, 0xF7, 0x20, 0xB0, 0x20, 0xB7, 0x20, 0xB3, 0xB2, 0x20, 0x20,
};

// Guards gAnsiCodePage; take it for each read or write of the name, and release it before
// converting text.
std::mutex gAnsiLock;
std::string gAnsiCodePage = "WINDOWS-1252";

// Upper-cases ASCII letters by hand, so the result doesn't depend on the locale: "cp1252" matches
// as "CP1252". Other spellings, such as "windows_1252", fail here and go to the system converter.
bool IsWin1252Name(const std::string& name) {
    std::string upper;
    for (char c : name) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    return upper == "WINDOWS-1252" || upper == "CP1252" || upper == "1252";
}

// Writes at most three bytes, so c must be below 0x10000, which holds for the table entries and
// single bytes passed in. U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// One code point from UTF-8 at text[i]; advances i. Invalid sequences give U+FFFD and advance one byte.
char32_t NextUtf8(std::string_view text, size_t& i) {
    char32_t c;
    size_t len;
    const bool ok = DecodeUtf8(reinterpret_cast<const unsigned char*>(text.data()) + i, text.size() - i, c, len);
    // The length counts on failure too; without this step the loop in Utf8ToWin1252 would never
    // get past an invalid byte.
    i += len;
    return ok ? c : 0xFFFD;
}

// Code points that equal their byte return directly; the rest are searched for in the table, whose
// index plus 0x80 is the byte. U+20AC is entry 0 and gives 0x80. U+FFFD from NextUtf8 is not in
// the table, so invalid input ends as '?'.
char Win1252Byte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (int k = 0; k < 32; ++k)
        if (kWin1252High[k] == c) return static_cast<char>(0x80 + k);
    return '?';
}

}  // namespace

std::string Win1252ToUtf8(std::string_view bytes) {
    std::string out;
    // No byte needs more than three UTF-8 bytes, so the buffer never grows while appending.
    out.reserve(bytes.size() * 3);
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        AppendUtf8(out, (b >= 0x80 && b < 0xA0) ? kWin1252High[b - 0x80] : b);
    }
    return out;
}

std::string Utf8ToWin1252(std::string_view text) {
    // Sized once: the result is never longer than the input, so no copy of it is left behind.
    std::string out;
    out.reserve(text.size());
    // NextUtf8 advances i itself, hence the empty loop step.
    for (size_t i = 0; i < text.size();) out += Win1252Byte(NextUtf8(text, i));
    return out;
}

bool IsKnownCodePage(const std::string& codePage) { return IsWin1252Name(codePage) || SystemKnowsCodePage(codePage); }

// Only a failed ConvertWithSystem clears `ok`; a character replaced by '?' still counts as
// success. Empty input also gives "", so callers need `ok` to tell it from an unknown name.
std::string CodePageToUtf8(std::string_view bytes, const std::string& codePage, bool* ok) {
    if (ok) *ok = true;
    if (IsWin1252Name(codePage)) return Win1252ToUtf8(bytes);
    std::string out;
    if (!ConvertWithSystem(bytes, codePage, "UTF-8", out)) {
        if (ok) *ok = false;
        return {};
    }
    return out;
}

std::string Utf8ToCodePage(std::string_view text, const std::string& codePage, bool* ok) {
    if (ok) *ok = true;
    if (IsWin1252Name(codePage)) return Utf8ToWin1252(text);
    std::string out;
    if (!ConvertWithSystem(text, "UTF-8", codePage, out)) {
        if (ok) *ok = false;
        return {};
    }
    return out;
}

bool SetAnsiCodePage(const std::string& codePage) {
    // Checked before the lock is taken, so readers don't wait while the system converter is asked.
    if (!IsKnownCodePage(codePage)) return false;
    std::lock_guard lock(gAnsiLock);
    gAnsiCodePage = codePage;
    return true;
}

// Returns a copy, which stays valid when another thread sets a new name.
std::string AnsiCodePage() {
    std::lock_guard lock(gAnsiLock);
    return gAnsiCodePage;
}

// No `ok` is passed on here: SetAnsiCodePage has already turned away names the converter doesn't
// know.
std::string AnsiToUtf8(std::string_view bytes) { return CodePageToUtf8(bytes, AnsiCodePage()); }
std::string Utf8ToAnsi(std::string_view text) { return Utf8ToCodePage(text, AnsiCodePage()); }

// Replaces byte for byte, so the length stays the same. Byte 0x80 takes entry 0 and becomes 0xC7;
// 0x15 lies below the table and needs its own case.
std::string OemNameToAnsi(std::string_view bytes) {
    std::string out(bytes);
    for (char& ch : out) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == 0x15)
            ch = static_cast<char>(0xA7);
        else if (b >= 0x80)
            ch = static_cast<char>(kOemTable[b - 0x80]);
    }
    return out;
}

// Decodes as Windows-1252 whatever SetAnsiCodePage chose, because the table yields Windows-1252
// bytes.
std::string OemNameToUtf8(std::string_view bytes) { return Win1252ToUtf8(OemNameToAnsi(bytes)); }

}  // namespace qv
