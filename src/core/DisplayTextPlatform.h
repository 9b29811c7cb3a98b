#pragma once
// The system's half of the display helpers (DisplayText.cpp): what the user's locale says.
#include <ctime>
#include <string>

namespace qv {

// The user's decimal separator; "." when the locale cannot be read.
std::string LocaleDecimalSeparator();
// The user's short date form as a strftime format; "%m/%d/%y" when the locale cannot be read.
std::string LocaleShortDateFormat();
// The local calendar fields of a time; false when the system cannot convert it.
bool LocalTimeParts(std::time_t time, std::tm& parts);
// The modification time of the program's own file.
bool ProgramFileTime(std::time_t& time);

}  // namespace qv
