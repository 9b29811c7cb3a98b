// Parsing of the embedded version record.
#include "core/VersionInfo.h"

#include <cstring>
#include <string_view>

namespace qv {

// Walks the NUL-terminated strings after the marker and gathers known keys in a local record,
// which replaces info only once the closing empty string is found. On failure info therefore keeps
// its old contents.
bool ParseVersionRecord(const char* data, size_t size, TVersionInfo& info) {
    static constexpr std::string_view kMarker("QVVERSIONINFO1\0", 15);
    // The explicit length 15 counts the NUL after the 14 characters, so a longer word starting the
    // same way does not match.
    if (!data || size < kMarker.size() || std::memcmp(data, kMarker.data(), kMarker.size()) != 0) return false;
    TVersionInfo found;
    size_t pos = kMarker.size();
    for (;;) {
        if (pos >= size) return false;  // no closing empty string inside the record
        const void* nul = std::memchr(data + pos, '\0', size - pos);
        if (!nul) return false;
        const size_t end = static_cast<size_t>(static_cast<const char*>(nul) - data);
        if (end == pos) break;  // the empty string ends the record
        const std::string_view entry(data + pos, end - pos);
        pos = end + 1;
        // Splits at the first '=', so "Comments=a=b" yields "a=b". A repeated key overwrites the
        // earlier value.
        const size_t eq = entry.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = entry.substr(0, eq);
        const std::string value(entry.substr(eq + 1));
        if (key == "CompanyName") found.Company = value;
        else if (key == "FileDescription") found.Description = value;
        else if (key == "FileVersion") found.Version = value;
        else if (key == "InternalName") found.InternalName = value;
        else if (key == "LegalCopyright") found.Copyright = value;
        else if (key == "Comments") found.Comments = value;
    }
    info = std::move(found);
    return true;
}

TVersionInfo& ProgramVersionInfo() {
    // Built on the first call; every caller shares this one object.
    static TVersionInfo info;
    return info;
}

}  // namespace qv
