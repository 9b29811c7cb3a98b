#pragma once
// Path text helpers: pure string functions on UTF-8 paths.
//
// They take the delimiter of the platform by default ("/" on POSIX systems, "\\" on Windows).
// Passing '\\' gives the rules of Windows paths, where in addition a ":" (drive or stream) makes a
// name absolute; backups and archives made on Windows are read with those rules on every system.
#include <string>
#include <string_view>

namespace qv {

#ifdef _WIN32
inline constexpr char PathDelim = '\\';
#else
inline constexpr char PathDelim = '/';
#endif

// The Windows extended-length form ("\\?\C:\x", "\\?\UNC\srv\share\x"); only adds the prefix.
// The Windows file helpers pass every path through it; the POSIX ones never need it.
std::string MakeLongPath(std::string_view path);

// Empty for an empty path, else the path with one trailing delimiter (added only if missing).
std::string AddPathDelim(std::string_view path, char delim = PathDelim);
// The text after the last "." behind the last delimiter, without the dot; empty if none.
std::string GetExt(std::string_view name, char delim = PathDelim);
// The name without its last extension (dot included); unchanged if there is none.
std::string RemoveExt(std::string_view name, char delim = PathDelim);
// RemoveExt(name), then "." + ext when ext (after dropping one leading ".") is not empty.
std::string ChangeExt(std::string_view name, std::string_view ext, char delim = PathDelim);
// dir + name, with the default extension added to a name without any "."; the name alone when
// it is absolute or dir is empty.
std::string MakeFileName(std::string_view dir, std::string_view name, std::string_view defaultExt,
                         char delim = PathDelim);
// Begins with the delimiter; with the Windows delimiter also any path that holds a ":".
bool IsAbsolutePath(std::string_view path, char delim = PathDelim);
// Splits at the last delimiter: "a/b/c.txt" gives "a/b" and "c.txt"; a path without one gives ""
// and the path.
void SplitPath(std::string_view path, std::string& folder, std::string& name, char delim = PathDelim);
std::string ReplaceChar(std::string_view text, char from, char to);
std::string SlashToBackslash(std::string_view text);

}  // namespace qv
