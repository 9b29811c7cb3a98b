#pragma once
// The translated message line of a result code, and the zip reader's translated error formats.
// All texts come from the text domain "units" at the time of the call.
#include "core/ResultCodes.h"

#include <string>

namespace qv {

// Prefix (severity) + body (error number) + suffix (operation), e.g. 0x1104 gives
// "Error: Could not read from file (Copy)". Unknown numbers give "Unknown code (XXXXXXXX)" with the
// whole code in eight upper-case hexadecimal digits. Never fails.
std::string ResultCodeText(TResultCode code);

// The translated C-style formats with one "%s" (a file name); fill them with FormatText.
std::string OpenErrorFormat();  // "Error opening \"%s\""
std::string ReadErrorFormat();  // "Error reading from \"%s\""
std::string AttrErrorFormat();  // "Error setting attributes of \"%s\""
std::string TimeErrorFormat();  // "Error setting timestamp of \"%s\""

}  // namespace qv
