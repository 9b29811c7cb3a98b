// The user's locale values as Windows keeps them, and the program file's time.
#include "core/DisplayTextPlatform.h"

#include <windows.h>

#include "core/SysInfo.h"
#include "core/WideText_win32.h"

namespace qv {

namespace {

std::string LocaleValue(LCTYPE type) {
    wchar_t value[128];
    const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, value, 128);
    return n > 1 ? WideToUtf8(std::wstring_view(value, static_cast<size_t>(n - 1))) : std::string();
}

// A Windows date picture ("dd.MM.yyyy", "M/d/yy", "d 'de' MMMM") as a strftime format.
std::string PictureToStrftime(const std::string& picture) {
    std::string out;
    for (size_t i = 0; i < picture.size();) {
        const char c = picture[i];
        size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c) ++run;
        if (c == '\'') {
            // A quoted literal; "''" is a quote itself.
            const size_t end = picture.find('\'', i + 1);
            const std::string literal = picture.substr(i + 1, (end == std::string::npos ? picture.size() : end) - i - 1);
            out += literal.empty() ? "'" : literal;
            i = end == std::string::npos ? picture.size() : end + 1;
            continue;
        }
        if (c == 'd') out += run == 1 ? "%#d" : run == 2 ? "%d" : run == 3 ? "%a" : "%A";
        else if (c == 'M') out += run == 1 ? "%#m" : run == 2 ? "%m" : run == 3 ? "%b" : "%B";
        else if (c == 'y') out += run <= 2 ? "%y" : "%Y";
        else if (c == 'g') out += "";  // the era: none in the Gregorian calendar of the short date
        else if (c == '%') out += std::string(run * 2, '%');
        else out += picture.substr(i, run);
        i += run;
    }
    return out;
}

}  // namespace

std::string LocaleDecimalSeparator() {
    const std::string value = LocaleValue(LOCALE_SDECIMAL);
    return value.empty() ? "." : value;
}

std::string LocaleShortDateFormat() {
    const std::string picture = LocaleValue(LOCALE_SSHORTDATE);
    return picture.empty() ? "%m/%d/%y" : PictureToStrftime(picture);
}

bool LocalTimeParts(std::time_t time, std::tm& parts) { return localtime_s(&parts, &time) == 0; }

bool ProgramFileTime(std::time_t& time) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    const std::wstring file = LongPathW(ProgramFile());
    if (file.empty() || !GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) return false;
    const uint64_t ticks = (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    time = static_cast<std::time_t>(ticks / 10000000 - 11644473600ull);
    return true;
}

}  // namespace qv
