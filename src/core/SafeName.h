#pragma once
// Names that come from outside (archive members, walks of a backup) are checked before they are
// joined to the target folder; an unsafe name is refused, never repaired.
#include <string>
#include <string_view>

namespace qv {

// True for a relative path that stays below the folder it is joined to. Both "/" and "\" count as
// delimiters. Refused: the empty name; absolute names ("/x", "\x"); any ":" (drive "C:x" or stream
// "a:b"); "." or ".." components; empty components at the start or doubled delimiters; NUL and the
// other control characters (below 0x20, and 0x7F). One trailing delimiter is allowed (a folder entry).
bool IsSafeRelativePath(std::string_view name);

// The member name with every "\" turned into the native delimiter "/".
std::string ToNativeRelative(std::string_view name);

}  // namespace qv
