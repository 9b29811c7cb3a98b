#pragma once
// Placeholders in user-given paths ("%appdata%/x.ini") that stand for the user's folders, the program's
// folder and the user's and computer's names, so that one command line serves every user and machine.
#include <string>
#include <string_view>

namespace qv {

// Replaces the placeholders of the program's two token tables, in table order, each wherever it occurs
// in any letter case (the token is looked for without regard to case, so "%APPDATA%" is expanded too).
// Folder values carry no trailing delimiter; folders this system does not have give empty text.
// Every other text, "%temp%" and a lone "%" included, stays as it is.
std::string ExpandPlaceholders(std::string_view text);

}  // namespace qv
