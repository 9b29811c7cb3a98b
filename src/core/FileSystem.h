#pragma once
// File-system helpers on paths of any length (longer than PATH_MAX too: they are reached piece
// by piece with the *at calls). Free functions without state, callable from any thread; they never
// raise and report failure by false, -1, 0, an empty string or errno.
//
// The attribute word (core/FileAttr.h) is derived from the mode and the name: folder 0x10,
// read-only 0x01 (no write bit for the owner), hidden 0x02 (name begins with "."), archive 0x20
// (a regular file), reparse point 0x400 (a symbolic link, when links are not followed).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/FileAttr.h"
#include "core/FileTimes.h"
#include "core/PathText.h"

namespace qv {

// Creates the folder and every missing parent (links on the way followed); true if it is a
// folder afterwards.
bool LongForceDirectories(const std::string& path);
// The path names a folder; with `followLink` a link counts by its target, else a link is no folder.
bool LongDirectoryExists(const std::string& path, bool followLink);
// The path names an entry that is not a folder (same rule for links).
bool LongFileExists(const std::string& path, bool followLink);
// The attribute word, -1 if the entry cannot be read.
int LongFileGetAttr(const std::string& path, bool followLink);
// Writes the read-only bit (clears the write bits, or gives the owner's back); the other bits are
// accepted and ignored; a link itself (not followed) is left alone. 0 or errno.
int LongFileSetAttr(const std::string& path, int attr, bool followLink);

// What one directory entry is: read with one stat call, links not followed (a symbolic link has
// faReparsePoint and none of the other kind bits).
struct TFindData {
    int Attr = 0;
    TFileTime CreationTime = 0;  // birth time where the file system keeps it, else last write
    TFileTime LastAccessTime = 0;
    TFileTime LastWriteTime = 0;
    uint64_t Size = 0;  // regular files only; 0 for folders, links and devices
    std::string Name;
    // Listings only: a symbolic link whose target is a folder. Walks through a backup treat it as
    // a folder that is never entered (a link to a file is read as the file).
    bool LinkToDir = false;
    bool IsDir() const { return (Attr & faDirectory) != 0; }
    bool IsLink() const { return (Attr & faReparsePoint) != 0; }
    // A regular file (the only kind a backup file can be read from without blocking).
    bool IsRegular() const { return (Attr & (faDirectory | faReparsePoint | faArchive)) == faArchive; }
};

// The entry's data; with `followLink` a link counts by its target. True when the entry exists
// (of any kind); `data` is cleared otherwise.
bool GetEntryData(const std::string& path, bool followLink, TFindData& data);
// The entry's data (links not followed); true only if it exists and is not a folder.
bool GetFindData(const std::string& path, TFindData& data);
// The size of a file; 0 if missing or a folder.
uint64_t GetFileSize64(const std::string& path);

// The text of a symbolic link as stored (a relative target stays relative); false and an empty
// target for anything else.
bool GetLinkTarget(const std::string& path, std::string& target);
// The entry is a symbolic link. With `loopCheck` only when its target (made absolute against the
// link's folder) is the path itself or one of its parent folders.
bool IsReparseDir(const std::string& path, bool loopCheck);

// False for "." and "..".
bool IsRealEntry(std::string_view name);
// True when the folder holds no entry, or cannot be read.
bool IsDirEmpty(const std::string& dir);
// Deletes base/sub (base alone when sub is empty) with everything in it and adds to the counters:
// a deleted file (or symbolic link, which is removed as a link and never followed) to `files`, a
// removed folder to `dirs`, every failed deletion to `errors`. A read-only folder of the tree gets
// its owner's write bit back before it is emptied. A folder that keeps a file it could not delete
// stays, and so do the folders above it.
void DeleteDirTree(const std::string& base, const std::string& sub, unsigned& dirs, unsigned& errors,
                   unsigned& files);

// What a listing reads of each entry.
enum class TEntryData {
    edFull,  // all of TFindData, from one stat call per entry that does not follow links
    edKind,  // name, kind (folder, file, link, LinkToDir) and hidden bit only: a stat call only where
             // the listing does not tell the kind, and one for each link (to learn LinkToDir)
};

// Lists a folder (without "." and ".."), in the order the file system gives.
class TDirEnum {
public:
    TDirEnum();
    ~TDirEnum();
    TDirEnum(const TDirEnum&) = delete;
    TDirEnum& operator=(const TDirEnum&) = delete;
    // 0 or errno.
    int Open(const std::string& dir, TEntryData what = TEntryData::edFull);
    // With edKind: the regular files whose name `want` accepts are listed with all their data, so a
    // walk that needs the data of a few files does not look each one up again by its whole path.
    void WantDataOf(std::function<bool(std::string_view)> want) { FWantData = std::move(want); }
    // The next entry; false at the end or on a failure (see Error).
    bool Next(TFindData& entry);
    int Error() const { return FError; }
    void Close();

private:
    struct TState;
    std::unique_ptr<TState> FState;
    TEntryData FWhat = TEntryData::edFull;
    std::function<bool(std::string_view)> FWantData;
    int FError = 0;
};

// Calls `fn` for every entry of `dir` until it returns false; 0 or errno.
int ForEachEntry(const std::string& dir, const std::function<bool(const TFindData&)>& fn);
// The entries of `dir` into `out` (cleared first); 0 or errno (`out` then holds what was read).
// `wantData` as TDirEnum::WantDataOf.
int ListFolder(const std::string& dir, std::vector<TFindData>& out, TEntryData what,
               std::function<bool(std::string_view)> wantData = {});

// The path with every link resolved, absolute and without "." and ".." components or a trailing
// delimiter; for a path that does not exist (yet) the deepest existing folder is resolved and the
// rest appended. Relative paths are taken from the current folder.
std::string RealPath(const std::string& path);
// `inner` is `outer` or lies below it, compared as text by whole components (both absolute and
// normalised, as RealPath gives them).
bool IsSameOrBelow(const std::string& inner, const std::string& outer);

// File-mask match of the masks the user types (backup sets, drive folders), ignoring ASCII case:
// "*" any run of characters, "?" one character. As Windows masks: "*.*" matches every name (also
// one without a dot), and "name.*" also matches "name". An empty mask matches every name.
bool MatchesMask(std::string_view name, std::string_view mask);

}  // namespace qv
