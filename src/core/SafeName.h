#pragma once
// Names below the target folder. Names read from inside archives come from outside and are checked
// before they are joined to the target folder: an unsafe one is refused, never repaired (only a
// harmless "." component is dropped). Names found by walking a backup folder are the file system's
// own and are kept as they are; the target folder keeps every name below it.
#include <string>
#include <string_view>

namespace qv {

// For names from archives: true for a relative path that stays below the folder it is joined to.
// Both "/" and "\" count as delimiters. Refused: the empty name; absolute names ("/x", "\x"); any
// ":" (drive "C:x" or stream "a:b"); "." or ".." components; empty components at the start or
// doubled delimiters; NUL and the other control characters (below 0x20, and 0x7F). One trailing
// delimiter is allowed (a folder entry).
bool IsSafeRelativePath(std::string_view name);

// The member name of an archive in native form: every "\" becomes "/", and "." components are
// dropped ("./sub/a.txt" is "sub/a.txt"; "./" alone, the archive's own root, becomes ""). Nothing
// else is changed, so ".." and the other unsafe forms stay for IsSafeRelativePath to refuse.
std::string ToNativeRelative(std::string_view name);

// The form of every relative path below the target folder, whatever its origin: "/" delimits the
// components, none of which is empty (one trailing delimiter allowed), "." or ".."; no NUL. Every
// other byte belongs to a name ("a\b", "a:b" and control characters are names on POSIX systems; on
// Windows "\" and "/" both delimit and no ":" is allowed).
// The empty path (the target folder itself) is not one.
bool IsNativeRelativePath(std::string_view path);

// The delimiters of such a path.
#ifdef _WIN32
inline constexpr std::string_view kNativeDelims = "\\/";
#else
inline constexpr std::string_view kNativeDelims = "/";
#endif

}  // namespace qv
