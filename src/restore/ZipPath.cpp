#include "restore/ZipPath.h"

#include <string_view>

#include "core/FileSystem.h"

namespace qv {

namespace {

// ":" ends a component only in Windows paths (drive letters).
bool IsBreak(char c) { return c == PathDelim || (PathDelim == '\\' && c == ':'); }

bool HasZipExt(std::string_view r) {
    size_t dot = r.find_last_of('.');
    if (dot == std::string_view::npos) return false;
    for (size_t i = dot + 1; i < r.size(); ++i)
        if (IsBreak(r[i])) return false;
    std::string_view e = r.substr(dot + 1);
    return e.size() == 3 && (e[0] | 0x20) == 'z' && (e[1] | 0x20) == 'i' && (e[2] | 0x20) == 'p';
}

// One step towards the root: the part before the last break, or empty.
std::string_view Parent(std::string_view r) {
    size_t p = std::string_view::npos;
    for (size_t i = r.size(); i-- > 0;)
        if (IsBreak(r[i])) {
            p = i;
            break;
        }
    if (p == std::string_view::npos || p + 1 == r.size()) return {};
    return r.substr(0, p);
}

// The first part of `zipPath` (from the end) with the zip extension that `accept` takes; the split is
// made there.
template <typename Accept>
bool Split(std::string& zipPath, std::string& member, Accept accept) {
    std::string_view r = zipPath;
    if (!r.empty() && r.back() == PathDelim) r.remove_suffix(1);
    while (!r.empty()) {
        if (HasZipExt(r) && accept(r)) {
            const size_t n = r.size();
            member = zipPath.size() > n + 1 ? zipPath.substr(n + 1) : std::string();
            zipPath.resize(n);
            return true;
        }
        r = Parent(r);
    }
    member.clear();
    return false;
}

}  // namespace

bool SplitZipPath(std::string& zipPath, std::string& member) {
    return Split(zipPath, member, [](std::string_view) { return true; });
}

bool SplitZipPathOnDisk(std::string& zipPath, std::string& member) {
    if (Split(zipPath, member, [](std::string_view r) { return LongFileExists(std::string(r), true); })) return true;
    return Split(zipPath, member, [](std::string_view r) { return !LongDirectoryExists(std::string(r), true); });
}

}  // namespace qv
