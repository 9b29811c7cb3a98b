#pragma once
// What one place of a backup holds, for the tree and the file list: a folder on disk (zip archives
// in it count as folders), or a folder inside a zip archive. Runs off the window thread; no toolkit.
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TZipCatalogCache;

enum class TBrowseKind : int { bkFolder, bkArchive, bkZipFolder, bkFile, bkMember };

// A place to list. Inside an archive `Archive` is the archive's path and `Inner` the folder in it
// ("" for its root); on disk `Archive` is empty and `Path` the folder.
struct TBackupPlace {
    std::string Path;     // what the user sees: the folder, or archive + "/" + inner folder
    std::string Archive;
    std::string Inner;
    // How a folder on disk is listed: zip archives as folders (the backup's view) or as plain files
    // (a folder picker's), hidden entries or not. The places below a place inherit both.
    bool ZipAsFolder = true;
    bool Hidden = true;
    bool InArchive() const { return !Archive.empty(); }
};

struct TBackupEntry {
    std::string Name;       // as shown
    std::string Path;       // the path the restore takes: disk path, or archive + "/" + member name
    TBrowseKind Kind = TBrowseKind::bkFile;
    int64_t Size = 0;       // files and members; 0 for folders
    int64_t Time = 0;       // last write, seconds since 1970 (UTC); 0 when unknown
    bool Encrypted = false; // a member stored encrypted
    bool Link = false;      // a symbolic link (disk only)
};

struct TBackupListing {
    bool Ok = false;
    std::string Error;                  // why it could not be listed (a text for the user)
    std::vector<TBackupEntry> Folders;  // folders, archives, folders inside an archive
    std::vector<TBackupEntry> Files;    // files and members, never archives
};

// Lists a place, folders and files each sorted by name without regard to case. A zip archive on disk is a folder (its file is not among the files); hidden
// entries are listed; a link to a folder is a folder. Folders inside an archive include those
// that have no entry of their own.
TBackupListing ListBackupPlace(const TBackupPlace& place, TZipCatalogCache& zips);

// The place below `parent` that its folder entry `entry` stands for.
TBackupPlace PlaceOf(const TBackupPlace& parent, const TBackupEntry& entry);

// True for a name with the extension "zip" (any case).
bool IsZipName(const std::string& name);

}  // namespace qv
