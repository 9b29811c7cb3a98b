#pragma once
// UTF-8 texts of the program and the UTF-16 texts of the Windows calls, and the path form that every
// wide-character file call gets.
#include <string>
#include <string_view>

namespace qv {

std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

// The extended-length form of a path for the wide-character file calls: a path that is not yet in
// that form is made absolute as Windows would take it (from the current folder and drive; "/"
// becomes "\", "." and ".." are resolved), then MakeLongPath gives it the "\\?\" or "\\?\UNC\"
// prefix, so any depth works. The empty path stays empty.
std::wstring LongPathW(std::string_view path);

// A Windows path as the program shows it: the "\\?\" prefix taken off again ("\\?\UNC\srv\x"
// gives "\\srv\x").
std::string WithoutLongPrefix(std::wstring_view path);

}  // namespace qv
