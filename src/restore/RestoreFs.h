#pragma once
// The file-system and text helpers of the lower layers as the restore engine uses them, in one place.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::rfs {

inline constexpr char kPathDelim = '/';
// Whether ":" ends a path component (drive letters); not on this system.
inline constexpr bool kDriveColon = false;

std::string AddDelim(std::string path);
// The name without its last extension (from the last "." after the last delimiter).
std::string RemoveExt(const std::string& name);
// Folder part and name of a relative path "a/b/c.txt" -> "a/b", "c.txt".
void SplitRel(const std::string& rel, std::string& folder, std::string& name);

// Links followed.
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Creates the folder with all missing parents; true when it exists afterwards.
bool ForceDirectories(const std::string& path);
// True when the folder holds no entry (a missing folder counts as empty).
bool IsDirEmpty(const std::string& path);
// A symbolic link (the stand-in for junctions and folder links).
bool IsLink(const std::string& path);
// Size of a file (links followed); 0 when it is missing.
int64_t FileSize(const std::string& path);
// Last-write time as 32-bit Unix seconds (links followed); 0 when missing.
uint32_t FileWriteUnix(const std::string& path);
// Size and last-write time (32-bit Unix seconds, as FileTimeToUnix gives them) of a backup file in
// one look; links not followed. False when it cannot be read.
bool SourceSizeAndTime(const std::string& path, int64_t& size, uint32_t& time);
// The path with every link resolved; for a path that does not exist yet, the deepest existing
// folder resolved and the rest appended. Lexically normalised, without a trailing delimiter.
std::string RealPath(const std::string& path);
// True when `inner` is `outer` or lies below it (both absolute, normalised).
bool IsSameOrBelow(const std::string& inner, const std::string& outer);

// One entry of a folder listing.
struct TDirEntry {
    std::string Name;
    bool IsDir = false;     // a folder (a link to a folder counts as a link, not a folder)
    bool IsLink = false;
    bool Hidden = false;    // the name begins with "."
    uint32_t WriteTime = 0; // 32-bit Unix seconds (filled by ListFolder when `withTimes`)
};
// The entries of a folder without "." and ".."; false when it cannot be read.
bool ListFolder(const std::string& path, std::vector<TDirEntry>& out, bool withTimes);

// Case-insensitive matching of a file-name mask with "*" and "?"; "*.*" and "*" match every name.
bool MatchMask(std::string_view name, std::string_view mask);

}  // namespace qv::rfs
