// Portable display helpers. Path lengths count characters (code points), never bytes, so that a
// shortened path never ends in half a character.
#include "core/DisplayText.h"

#include "core/SysInfo.h"
#include "core/Translate.h"
#include "core/VersionInfo.h"

#include "core/DisplayTextPlatform.h"

#include <fmt/core.h>

#include <mutex>
#include <vector>

namespace qv {

namespace {

// Formats numbers, sizes, dates, paths and version texts for display, and matches abbreviated
// options. The decimal separator and date format are read from the locale on first use, or set
// beforehand, and kept in the globals below. gLock guards them and is not recursive, so no code
// holding it may call DecimalSeparator, FormatFixed or ShortDateText. Path shortening by character
// count works on the offsets from CharStarts, while shortening by width repeats DropFirstDir until
// the caller's measure fits. GetProgramVersion fills the shared version record that the
// one-argument VersionText reads, so it has to run first.
std::mutex gLock;
bool gSeparatorRead = false;
std::string gSeparator;
bool gDateFormatRead = false;
std::string gDateFormat;

// Byte offsets where each code point of the text starts, plus the text's size at the end.
std::vector<size_t> CharStarts(std::string_view text) {
    std::vector<size_t> starts;
    starts.reserve(text.size() + 1);
    // Each byte that isn't a UTF-8 continuation byte starts a character. Byte 0 counts regardless,
    // so that stray continuation bytes at the front still belong to one.
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 || i == 0) starts.push_back(i);
    // With this end entry the character count is size() - 1, and starts[count] is a valid offset
    // for an empty tail.
    starts.push_back(text.size());
    return starts;
}

std::string Ellipsis() { return "..."; }

}  // namespace

std::string DecimalSeparator() {
    std::lock_guard lock(gLock);
    if (!gSeparatorRead) {
        gSeparator = LocaleDecimalSeparator();
        gSeparatorRead = true;
    }
    return gSeparator;
}

void SetDecimalSeparator(const std::string& separator) {
    std::lock_guard lock(gLock);
    gSeparator = separator;
    // Marks the value as read, so that DecimalSeparator doesn't replace it with the locale's.
    gSeparatorRead = true;
}

void SetShortDateFormat(const std::string& format) {
    std::lock_guard lock(gLock);
    gDateFormat = format;
    gDateFormatRead = true;
}

// Copies the format under the lock and formats outside it. A time the system cannot convert gives
// "".
std::string ShortDateText(std::time_t time) {
    std::string format;
    {
        std::lock_guard lock(gLock);
        if (!gDateFormatRead) {
            gDateFormat = LocaleShortDateFormat();
            gDateFormatRead = true;
        }
        format = gDateFormat;
    }
    std::tm parts {};
    if (!LocalTimeParts(time, parts)) return {};
    char buf[128];
    // strftime returns 0 when the text doesn't fit and leaves the buffer's contents unspecified;
    // building the string from n then gives "".
    const size_t n = std::strftime(buf, sizeof buf, format.c_str(), &parts);
    return std::string(buf, n);
}

std::string FormatFixed(double value, int decimals) {
    if (decimals < 0) decimals = 0;
    std::string text = fmt::format("{:.{}f}", value, decimals);
    const std::string separator = DecimalSeparator();
    if (separator != ".") {
        // With 0 decimals, or for infinity, there is no dot to replace.
        const size_t dot = text.find('.');
        if (dot != std::string::npos) text.replace(dot, 1, separator);
    }
    return text;
}

// Keeps about four digits by using one decimal from 100 upwards: 1536 bytes give "1.50 kB" and
// 102400 give "100.0 kB". GB is the last unit, so larger sizes just grow in digits. Negative
// values stay in bytes.
std::string FormatSize(int64_t bytes) {
    if (bytes < 1024) return fmt::format("{} {}", bytes, Translate(kDomainUnits, "B"));
    double v = static_cast<double>(bytes) / 1024;
    if (v < 1024) return FormatFixed(v, v >= 100 ? 1 : 2) + " " + Translate(kDomainUnits, "kB");
    v /= 1024;
    if (v < 1024) return FormatFixed(v, v >= 100 ? 1 : 2) + " " + Translate(kDomainUnits, "MB");
    v /= 1024;
    return FormatFixed(v, 2) + " " + Translate(kDomainUnits, "GB");
}

std::string PadLeft(std::string_view text, int width) {
    const auto chars = static_cast<int>(CharStarts(text).size() - 1);
    std::string out;
    if (width > chars) out.assign(static_cast<size_t>(width - chars), ' ');
    out += text;
    return out;
}

// DeleteText("abcdef", 2, 3) gives "aef". A count that runs past the end removes everything from
// `index` on.
std::string DeleteText(std::string_view text, int index, int count) {
    std::string out(text);
    if (index < 1 || static_cast<size_t>(index) > out.size() || count <= 0) return out;
    out.erase(static_cast<size_t>(index - 1), static_cast<size_t>(count));
    return out;
}

// Keeps the longest head of whole directories that fits with "..." and the file name. For
// "/home/user/docs/file.txt" and 20, the head "/home/user/" needs 11 + 3 + 9 = 23 characters, but
// "/home/" needs 18, giving "/home/.../file.txt".
std::string ShortenPathChars(std::string_view path, int maxChars, char delim) {
    const std::vector<size_t> starts = CharStarts(path);
    const auto length = static_cast<long>(starts.size() - 1);
    if (length < maxChars) return std::string(path);
    // "..." and the last maxChars - 2 characters.
    auto tail = [&] {
        // Clamped to 0..length, so the index below stays inside `starts` even for a tiny or
        // negative maxChars.
        const long keep = std::min(length, std::max(0L, static_cast<long>(maxChars) - 2));
        return Ellipsis() + std::string(path.substr(starts[static_cast<size_t>(length - keep)]));
    };
    // Character positions (0-based) of the delimiters, ignoring one in the last position.
    std::vector<long> delims;
    for (long k = 0; k + 1 < length; ++k)
        if (path[starts[static_cast<size_t>(k)]] == delim) delims.push_back(k);
    // A directory can only be dropped between two delimiters.
    if (delims.size() < 2) return tail();
    const long last = delims.back();
    const std::string_view rest = path.substr(starts[static_cast<size_t>(last)]);
    // Runs from the second-last delimiter back to the first, so the first fit is the longest head.
    for (size_t d = delims.size() - 1; d-- > 0;) {
        const long head = delims[d] + 1;  // keep the head up to and including this delimiter
        // The 3 is the length of Ellipsis() and must change with it.
        if (head + 3 + (length - last) <= maxChars)
            return std::string(path.substr(0, starts[static_cast<size_t>(head)])) + Ellipsis() + std::string(rest);
    }
    return tail();
}

std::string DropFirstDir(std::string_view dir, char delim) {
    const std::string single(1, delim);
    const std::string dropped = Ellipsis() + single;  // what an earlier step left in front
    // Without this case the leading delimiter would be put back below, and "/" would never get
    // shorter.
    if (dir == single) return {};
    std::string rest(dir);
    const bool leading = !rest.empty() && rest.front() == delim;
    if (leading) rest.erase(0, 1);
    // Removing the earlier "..." first makes the next real directory go: "/.../b/c/" becomes
    // "/.../c/", not the same text again.
    if (rest.compare(0, dropped.size(), dropped) == 0) rest.erase(0, dropped.size());
    const size_t pos = rest.find(delim);
    std::string out = pos == std::string::npos ? std::string() : dropped + rest.substr(pos + 1);
    if (leading) out.insert(0, single);
    return out;
}

// Splits the path into drive, directory and name, and rebuilds it after each step. If nothing
// fits, "/a/b/f" goes through "/.../b/f", "/.../f" and ".../f" to "f". The first step can lengthen
// the text, so the width is measured anew each time.
std::string ShortenPathToWidth(std::string_view path, const TTextWidth& width, int maxWidth, char delim) {
    std::string result(path);
    // ":" (drive or stream) ends a directory part only in Windows paths; elsewhere it is a name's own.
    const bool windows = delim == '\\';
    const size_t split = windows ? result.find_last_of("\\:") : result.rfind(delim);
    std::string dir = split == std::string::npos ? std::string() : result.substr(0, split + 1);
    const std::string name = split == std::string::npos ? result : result.substr(split + 1);
    std::string drive;
    if (windows && dir.size() >= 2 && dir[1] == ':') {
        drive = dir.substr(0, 2);
        dir.erase(0, 2);
    }
    // The form DropFirstDir reaches once all directories are gone; from here the drive and the
    // leading delimiter go together, "C:\...\f" becoming "...\f".
    const std::string onlyDropped = std::string(1, delim) + Ellipsis() + delim;
    // Every step shortens drive or directory, or turns a directory into the short "/.../" form that the
    // next steps shorten; the bound only guards against a measuring function that misbehaves.
    for (size_t steps = 0; (!drive.empty() || !dir.empty()) && width(result) > maxWidth && steps < path.size() + 8;
         ++steps) {
        if (dir == onlyDropped) {
            drive.clear();
            dir = Ellipsis() + delim;
        } else if (dir.empty()) {
            drive.clear();
        } else {
            dir = DropFirstDir(dir, delim);
        }
        result = drive + dir + name;
    }
    return result;
}

std::string VersionText(std::string_view version, int components) {
    std::string v(version);
    for (int k = components; k < 4; ++k) {
        const size_t dot = v.rfind('.');
        if (dot == std::string::npos) break;
        v.erase(dot);
    }
    return Translate(kDomainUnits, "Version") + " " + v;
}

std::string VersionText(int components) { return VersionText(ProgramVersionInfo().Version, components); }

void GetProgramVersion(const std::string& defaultName, const std::string& defaultVersion,
                       const std::string& defaultMaker, int components, std::string& nameWithVersion,
                       std::string& date) {
    // Must stay a reference: VersionText(components) below reads the shared record, not this
    // variable.
    TVersionInfo& info = ProgramVersionInfo();
    if (ReadVersionInfo(ProgramFile(), info)) {
        if (info.InternalName.empty()) info.InternalName = defaultName;
    } else {
        info.InternalName = defaultName;
        info.Version = defaultVersion;
        info.Copyright = defaultMaker;
    }
    nameWithVersion = info.InternalName + " (" + VersionText(components) + ")";
    std::time_t modified = 0;
    date = ProgramFileTime(modified) ? ShortDateText(modified) : std::string();
}

std::string MakerLine() {
    return "\u00A9 " + Translate(kDomainDefault, "2004-2026") + " " + Translate(kDomainDefault, "QvRestore developers");
}

std::string MakerBlock() { return MakerLine() + kLineBreak + Translate(kDomainDefault, "Worldwide"); }

// With key "password", "Pass:abc" matches and leaves "abc". Only the first colon splits, so a
// value may hold more of them, as in "f:C:\x". `arg` is cut only after a full match, so a caller
// can try one key after another on it.
bool MatchOption(std::string& arg, std::string_view key) {
    const size_t colon = arg.find(':');
    // The length test also keeps key[i] below within the key.
    if (colon == std::string::npos || colon > key.size()) return false;
    for (size_t i = 0; i < colon; ++i) {
        char c = arg[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != key[i]) return false;
    }
    arg.erase(0, colon + 1);
    return true;
}

}  // namespace qv
