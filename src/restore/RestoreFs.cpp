/*
 * Forwards path and existence questions to the core long-path functions and does the remaining
 * work as plain text on "/"-separated paths. Nothing here keeps state between calls. For masks,
 * MatchMask settles the forms that take everything, then lets Match compare the whole name, and
 * tries once more without a closing ".*".
 */
#include "restore/RestoreFs.h"

#include "core/FileSystem.h"
#include "core/PathText.h"

namespace qv::rfs {

// An empty path becomes "/", the root, and not the current folder.
std::string AddDelim(std::string path) {
    if (path.empty() || path.back() != kPathDelim) path += kPathDelim;
    return path;
}

std::string RemoveExt(const std::string& name) { return qv::RemoveExt(name, kPathDelim); }

bool FileExists(const std::string& path) { return LongFileExists(path, true); }

bool DirectoryExists(const std::string& path) { return LongDirectoryExists(path, true); }

bool ForceDirectories(const std::string& path) { return LongForceDirectories(path); }

bool IsDirEmpty(const std::string& path) { return qv::IsDirEmpty(path); }

bool IsLink(const std::string& path) { return IsReparseDir(path, false); }

void SplitRel(const std::string& rel, std::string& folder, std::string& name) {
    const size_t p = rel.find_last_of(kPathDelim);
    if (p == std::string::npos) {
        folder.clear();
        name = rel;
    } else {
        folder = rel.substr(0, p);
        name = rel.substr(p + 1);
    }
}

// A shared prefix is not enough, the match must end at a component border: with outer "/a/b",
// inner "/a/b/c" passes because inner[4] is "/", while "/a/bc" fails on "c". An empty outer
// contains nothing.
bool IsSameOrBelow(const std::string& inner, const std::string& outer) {
    if (outer.empty()) return false;
    if (inner.size() < outer.size() || inner.compare(0, outer.size(), outer) != 0) return false;
    return inner.size() == outer.size() || outer.back() == kPathDelim || inner[outer.size()] == kPathDelim;
}

namespace {

// Folds ASCII letters only: masks are typed by the user and the set names are plain.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c; }

// Walks both texts once and remembers only the latest "*". On a mismatch that star swallows one
// more character and matching resumes behind it, so "*.gz" on "a.tar.gz" gives up at ".t" and
// finds the last ".gz".
bool Match(std::string_view n, std::string_view m) {
    size_t ni = 0, mi = 0, starM = std::string_view::npos, starN = 0;
    while (ni < n.size()) {
        if (mi < m.size() && (m[mi] == '?' || FoldAscii(m[mi]) == FoldAscii(n[ni]))) {
            ++ni;
            ++mi;
        } else if (mi < m.size() && m[mi] == '*') {
            starM = mi++;
            starN = ni;
        } else if (starM != std::string_view::npos) {
            mi = starM + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (mi < m.size() && m[mi] == '*') ++mi;
    return mi == m.size();
}

}  // namespace

bool MatchMask(std::string_view name, std::string_view mask) {
    if (mask.empty() || mask == "*" || mask == "*.*") return true;
    if (Match(name, mask)) return true;
    // "name.*" also takes a name without any extension, as the system's masks do.
    if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" && name.find('.') == std::string_view::npos)
        return Match(name, mask.substr(0, mask.size() - 2));
    return false;
}

}  // namespace qv::rfs
