// Today's local date on Windows.
#include "startup/ConfigSettings.h"

#include <windows.h>

namespace qv {

int32_t TodayDayNumber() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return DayNumberOfDate(now.wYear, now.wMonth, now.wDay);
}

}  // namespace qv
