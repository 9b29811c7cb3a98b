#pragma once
// Text helpers for display: sizes, shortened paths, the program's version and maker texts,
// and the matching of abbreviated command-line options.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "core/PathText.h"

namespace qv {

// The platform's path delimiter, the default of the path-shortening helpers.
inline constexpr char kNativeDelim = PathDelim;
// The line break inside multi-line texts on this platform.
inline constexpr const char* kLineBreak = "\n";

// The user's decimal separator, read from the locale once (LC_NUMERIC of the environment);
// "." when the locale cannot be read. The setter is for tests and start-up overrides.
std::string DecimalSeparator();
void SetDecimalSeparator(const std::string& separator);

// Fixed-point text with `decimals` decimals and the locale's decimal separator ("1,50" in German).
std::string FormatFixed(double value, int decimals);
// "0 B", "1023 B", "1.50 kB", "100.0 kB", "1.00 MB", "5120.00 GB" (binary units; unit names translated).
std::string FormatSize(int64_t bytes);
// The text with leading blanks up to `width` characters (code points); longer texts stay as they are.
std::string PadLeft(std::string_view text, int width);
// A copy of the text without `count` bytes from the 1-based byte `index` (positions as std::string
// finds them); an index outside the text leaves it unchanged.
std::string DeleteText(std::string_view text, int index, int count);

// Shortens a path to about `maxChars` characters by putting "..." in place of whole directories
// next to the file name, else "..." and the path's tail (then maxChars + 1 characters).
std::string ShortenPathChars(std::string_view path, int maxChars, char delim = kNativeDelim);

// Measures the display width of a text (in pixels of the font that will show it).
using TTextWidth = std::function<int(std::string_view)>;
// Drops directories from the front (drive kept as long as possible) until the path fits `maxWidth`;
// a bare file name is returned even when it is too wide. Only with the Windows delimiter "\" does
// a ":" end the directory part and "X:" count as a drive.
std::string ShortenPathToWidth(std::string_view path, const TTextWidth& width, int maxWidth,
                               char delim = kNativeDelim);
// The directory text with its first directory replaced by ".../": "/a/b/" gives "/.../b/".
std::string DropFirstDir(std::string_view dir, char delim = kNativeDelim);

// "Version 3.1.0" for components = 3 from the version "3.1.0.0" (translated word "Version").
std::string VersionText(std::string_view version, int components);
// The same for the program's own version record (ProgramVersionInfo).
std::string VersionText(int components);

// Reads the program's own version record into ProgramVersionInfo (taking the defaults when there is
// none), then gives "Name (Version x.y.z)" and the program file's modification date in the locale's
// short date format.
void GetProgramVersion(const std::string& defaultName, const std::string& defaultVersion,
                       const std::string& defaultMaker, int components, std::string& nameWithVersion,
                       std::string& date);
// The locale's short date form of a time (LC_TIME of the environment, read once).
std::string ShortDateText(std::time_t time);
// Sets the strftime format of ShortDateText (tests and start-up overrides).
void SetShortDateFormat(const std::string& format);

// "© 2004-2026 QvRestore developers"; MakerBlock adds a line with the maker's location.
std::string MakerLine();
std::string MakerBlock();

// For a command-line argument without its leading "/" or "-": when the text before the first ":" is
// an abbreviation of `key` (lower-case; any letter case in the argument, the empty name included),
// `arg` is cut down to the value after the ":" and true is returned; otherwise `arg` stays unchanged.
bool MatchOption(std::string& arg, std::string_view key);

}  // namespace qv
