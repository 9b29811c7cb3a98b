#pragma once
// The system's half of the portable system information (SysInfo.cpp).
#include <string>

namespace qv {

// Creates the folder and its missing parents for the program's settings (private to the user where
// the system knows such a thing); true if it is a folder afterwards.
bool MakeSettingsFolders(const std::string& path);

}  // namespace qv
