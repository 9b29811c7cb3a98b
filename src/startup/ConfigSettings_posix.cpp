// Today's local date on POSIX.
#include "startup/ConfigSettings.h"

#include <ctime>

namespace qv {

int32_t TodayDayNumber() {
    const std::time_t now = std::time(nullptr);
    std::tm parts {};
    // If the local time cannot be determined, the UTC day is used: whole days of 86400 seconds
    // since 1970-01-01.
    if (!::localtime_r(&now, &parts)) return DayNumberOfDate(1970, 1, 1) + static_cast<int32_t>(now / 86400);
    return DayNumberOfDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
}

}  // namespace qv
