#pragma once
// The user's target folder, opened once. Everything below it is reached relative to that open
// folder, one name at a time, never following a symbolic link met on the way, so no name from a
// backup or an archive can make us create, change or delete anything outside it. The root itself
// may be a symbolic link (the user chose it) and is followed.
//
// Relative paths are native ("/" delimits; "a\b" is one name) and are checked by
// IsNativeRelativePath first: "." and ".." components, empty ones and NUL give errUnsafeName. Names
// from archives are checked by the stricter IsSafeRelativePath before they come here. The empty path
// names the root. Paths of any length work.
// Nothing here raises; failures come back as errno, false, -1 or nullptr.
#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "core/FileTimes.h"
#include "core/Stream.h"
#include "core/NativeHandle.h"

namespace qv {

class TFileStream;

// Returned instead of an errno for a path that IsNativeRelativePath refuses (report rcUnsafeName).
inline constexpr int errUnsafeName = 0x10023;
// A writer's cause (in place of an errno) for a read-only file at the final name that it was not
// allowed to replace.
inline constexpr int errReadOnlyTarget = 0x10024;

// A file being restored: written to a temporary file in its final folder and put in place by
// Commit. Until then an existing file of the final name stays exactly as it is; dropping the
// object without Commit (failure, Stop) removes the temporary file.
class TPendingFile {
public:
    ~TPendingFile();
    TPendingFile(const TPendingFile&) = delete;
    TPendingFile& operator=(const TPendingFile&) = delete;

    // The temporary file, mode 0600, open for reading and writing; valid until Commit.
    TStream& Stream();
    // Stamps the open file (see TimesToWrite); call after the last write. 0 or errno.
    int SetTimes(const TFileTimes& times, bool checkFuture, bool setAll);
    // Records the attribute word; its read-only bit is applied by Commit. Always 0.
    int SetAttr(int attr);
    // Gives the file the access ACL of `sourcePath` at once (and with it the source's
    // permission bits, which then replace the default ones at Commit). 0 or errno.
    int CopyAclFrom(const std::string& sourcePath);
    // Applies the final permission bits (0666 less the umask unless an ACL was copied, without
    // write bits when read-only), closes the file and renames it over the final name. A file that
    // replaces an existing entry is flushed to disk first (a new one is not: see SyncFileSystem). A
    // symbolic link of that name is replaced as an entry, never followed; a folder of that name is
    // refused with EISDIR. Returns 0 or errno; on failure the temporary file is removed.
    int Commit();
    bool Committed() const { return FCommitted; }
    const std::string& FinalName() const { return FFinalName; }
    // The temporary name in the final folder; empty while the file has no name (O_TMPFILE).
    const std::string& TempName() const { return FTempName; }

    struct TParts;  // for the factory in TTargetDir
    explicit TPendingFile(TParts&& parts);

private:
    TOwnedHandle FDir;
    TNativeHandle FDirHandle;  // the folder: FDir, or the handle of the TTargetDir that made this file
    std::string FTempName;
    std::string FFinalName;
    std::unique_ptr<TFileStream> FStream;
    uint32_t FUmask = 022;
    int FCreatedMode = -1;  // the mode the file was made with, when that is known exactly
    int FAttr = 0;
    bool FAclCopied = false;
    bool FCommitted = false;
    void Discard();
};

class TTargetDir {
public:
    // Opens the folder `path` (links followed for it); nullptr with errno in `err` on failure.
    // The umask in force now gives the permission bits of the files committed below it.
    static std::unique_ptr<TTargetDir> Open(const std::string& path, int& err);
    // A folder below this one, reached without links.
    std::unique_ptr<TTargetDir> OpenSub(std::string_view rel, int& err) const;

    const std::string& Path() const { return FPath; }
    TNativeHandle Handle() const { return FRoot.Get(); }

    // Creates every missing folder of `rel` (mode 0777 less the umask); 0 if it exists afterwards.
    // A symbolic link or a file on the way gives an error (ELOOP, ENOTDIR).
    int MakeDirs(std::string_view rel) const;
    // Whether a restore could write a file into the folder `rel`, making the missing folders on the
    // way first (as MakeDirs does): 0, or the errno it would meet: a file or a link on the way
    // (ENOTDIR, ELOOP), or a folder it would have to write to that may not be written (EACCES,
    // EROFS). Creates and changes nothing.
    int CheckWritable(std::string_view rel) const;
    // Questions about the entry itself (a symbolic link is not followed and counts as a file).
    bool Exists(std::string_view rel) const;
    bool IsDir(std::string_view rel) const;
    bool FileExists(std::string_view rel) const;  // exists and is not a folder
    int GetAttr(std::string_view rel) const;      // attribute word, -1 if missing or unreadable
    int SetAttr(std::string_view rel, int attr) const;  // 0 or errno; no effect on a link
    TFileTime GetWriteTime(std::string_view rel) const;  // 0 for a folder or a missing entry
    void GetTimes(std::string_view rel, bool wantDirectory, TFileTimes& times) const;
    int SetTimes(std::string_view rel, const TFileTimes& times, bool checkFuture, bool setAll) const;
    // Removes a file or link (not a folder); 0 or errno.
    int RemoveFile(std::string_view rel) const;
    // Flushes everything written to the file system of this folder to disk (once at the end of a
    // run, for the new files); 0 or errno (an error of writing back data of any file there).
    int SyncFileSystem() const;

    // A pending file named `finalName` (one name, no delimiter) in the folder `relDir`, which must
    // exist. nullptr with errno in `err` on failure. The pending file may use this object's own
    // handle of the folder: it must not outlive this object.
    std::unique_ptr<TPendingFile> CreatePending(std::string_view relDir, std::string_view finalName,
                                                int& err) const;
    // The same with the folder and the name taken from one relative path ("sub/a.txt").
    std::unique_ptr<TPendingFile> CreatePending(std::string_view relPath, int& err) const;

    TTargetDir(TOwnedHandle root, std::string path, uint32_t umask)
        : FRoot(std::move(root)), FPath(std::move(path)), FUmask(umask) {}

private:
    TOwnedHandle FRoot;
    std::string FPath;
    uint32_t FUmask;  // the file-creation mask when the folder was opened
    // Whether a file made here gets exactly the mode it is made with less the umask (the folder has
    // no default ACL): -1 not known yet, 0 no, 1 yes. Asked once, from whichever thread comes first.
    mutable std::atomic<int> FPlainModes{-1};

    // Opens the folder `rel` (native, checked) below the root; the root itself for "".
    int OpenDir(std::string_view rel, TOwnedHandle& out) const;
    // Checks `rel`, opens its parent folder and gives the last name; fd is the root for a name
    // directly below it (then `owned` stays empty).
    int Locate(std::string_view rel, TOwnedHandle& owned, TNativeHandle& dir, std::string& name) const;
};

}  // namespace qv
