// Locale values read once from the environment (without changing the process's own locale), and the
// program file's time.
#include "core/DisplayText.h"

#include "core/SysInfo.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>

#include <mutex>

namespace qv {

namespace {

// The user's locale for one category, as the environment names it; "C" values when it is unavailable.
std::string LocaleItem(int mask, nl_item item, const char* fallback) {
    locale_t loc = ::newlocale(mask, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return fallback;
    const char* value = ::nl_langinfo_l(item, loc);
    std::string text = (value && *value) ? value : fallback;
    ::freelocale(loc);
    return text;
}

std::mutex gLock;
bool gSeparatorRead = false;
std::string gSeparator;
bool gDateFormatRead = false;
std::string gDateFormat;

}  // namespace

std::string DecimalSeparator() {
    std::lock_guard lock(gLock);
    if (!gSeparatorRead) {
        gSeparator = LocaleItem(LC_NUMERIC_MASK, RADIXCHAR, ".");
        gSeparatorRead = true;
    }
    return gSeparator;
}

void SetDecimalSeparator(const std::string& separator) {
    std::lock_guard lock(gLock);
    gSeparator = separator;
    gSeparatorRead = true;
}

void SetShortDateFormat(const std::string& format) {
    std::lock_guard lock(gLock);
    gDateFormat = format;
    gDateFormatRead = true;
}

std::string ShortDateText(std::time_t time) {
    std::string format;
    {
        std::lock_guard lock(gLock);
        if (!gDateFormatRead) {
            gDateFormat = LocaleItem(LC_TIME_MASK, D_FMT, "%m/%d/%y");
            gDateFormatRead = true;
        }
        format = gDateFormat;
    }
    std::tm parts {};
    if (!::localtime_r(&time, &parts)) return {};
    char buf[128];
    const size_t n = std::strftime(buf, sizeof buf, format.c_str(), &parts);
    return std::string(buf, n);
}

bool ProgramFileTime(std::time_t& time) {
    struct stat st {};
    if (ProgramFile().empty() || ::stat(ProgramFile().c_str(), &st) != 0) return false;
    time = st.st_mtime;
    return true;
}

}  // namespace qv
