// Locale values read from the environment (without changing the process's own locale), and the
// program file's time.
#include "core/DisplayTextPlatform.h"

#include "core/SysInfo.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>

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

}  // namespace

std::string LocaleDecimalSeparator() { return LocaleItem(LC_NUMERIC_MASK, RADIXCHAR, "."); }

std::string LocaleShortDateFormat() { return LocaleItem(LC_TIME_MASK, D_FMT, "%m/%d/%y"); }

bool LocalTimeParts(std::time_t time, std::tm& parts) { return ::localtime_r(&time, &parts) != nullptr; }

bool ProgramFileTime(std::time_t& time) {
    struct stat st {};
    if (ProgramFile().empty() || ::stat(ProgramFile().c_str(), &st) != 0) return false;
    time = st.st_mtime;
    return true;
}

}  // namespace qv
