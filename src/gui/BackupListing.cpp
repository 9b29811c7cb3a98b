/*
 * Turns a place into two sorted lists, folders and files, read either from the disk or from the
 * catalog of a zip archive. ListBackupPlace picks the source by whether the place names an
 * archive, lets it fill the result and sorts both lists. PlaceOf goes the other way and makes a
 * folder entry into the next place to list, so a caller descends by alternating the two. Failures
 * are reported in the result's Ok and Error.
 */
#include "gui/BackupListing.h"

#include <cerrno>
#include <cstring>

#include <algorithm>

#include "core/CaseFold.h"
#include "core/FileSystem.h"
#include "core/FileTimes.h"
#include "core/Translate.h"
#include "gui/WindowExtraTexts.h"
#include "gui/ZipCatalog.h"
#include "transfer/ZipError.h"

namespace qv {

namespace {

constexpr char kDelim = '/';

// The check keeps the root from doubling its delimiter: "/" and "etc" give "/etc", "/b" and "x"
// give "/b/x".
std::string Join(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == kDelim) return folder + name;
    return folder + kDelim + name;
}

int64_t UnixSeconds(TFileTime t) {
    int64_t s = 0;
    uint32_t ns = 0;
    FileTimeToUnixNs(t, s, ns);
    return s;
}

void ListDisk(const TBackupPlace& place, TBackupListing& out) {
    const int err = ForEachEntry(place.Path, [&](const TFindData& d) {
        // Returning true goes on to the next entry, so a hidden one is passed over without ending
        // the listing.
        if (!place.Hidden && !d.Name.empty() && d.Name[0] == '.') return true;
        TBackupEntry e;
        e.Name = d.Name;
        e.Path = Join(place.Path, d.Name);
        e.Time = UnixSeconds(d.LastWriteTime);
        e.Link = d.IsLink();
        bool folder = d.IsDir();
        // A link counts by what it points to.
        if (e.Link && LongDirectoryExists(e.Path, true)) folder = true;
        if (folder) {
            e.Kind = TBrowseKind::bkFolder;
            // Size stays 0 here; an archive also goes among the folders but keeps the size of its
            // file.
            out.Folders.push_back(std::move(e));
        } else if (place.ZipAsFolder && IsZipName(d.Name) && LongFileExists(e.Path, true)) {
            e.Kind = TBrowseKind::bkArchive;
            e.Size = static_cast<int64_t>(d.Size);
            out.Folders.push_back(std::move(e));
        } else {
            e.Kind = TBrowseKind::bkFile;
            e.Size = static_cast<int64_t>(d.Size);
            out.Files.push_back(std::move(e));
        }
        return true;
    });
    // Entries gathered before the error stay in the lists, so a result that is not Ok need not be
    // empty.
    if (err != 0) {
        out.Ok = false;
        out.Error = FormatText(Translate(texts::window::kCouldNotRead), place.Path, std::strerror(err));
    }
}

void ListArchive(const TBackupPlace& place, TZipCatalogCache& zips, TBackupListing& out) {
    // The shared pointer has to live until the end of the function, since the folder, its
    // subfolders and the entries read below are references into the catalog.
    std::shared_ptr<const TZipCatalog> catalog;
    try {
        catalog = zips.Get(place.Archive);
    } catch (const EZipError& e) {
        out.Ok = false;
        out.Error = e.what();
        return;
    }
    const TZipCatalog::TFolder* folder = catalog->Find(place.Inner);
    if (folder == nullptr) {
        out.Ok = false;
        out.Error = FormatText(Translate(texts::window::kCouldNotRead), place.Path, Translate(texts::window::kNotInArchive));
        return;
    }
    out.Folders.reserve(folder->Folders.size());
    // The catalog's folder holds positions, not objects: its subfolders index Folders(), its files
    // index Entries().
    for (uint32_t f : folder->Folders) {
        const TZipCatalog::TFolder& sub = catalog->Folders()[f];
        TBackupEntry e;
        e.Name = sub.Name;
        e.Path = Join(place.Path, sub.Name);
        e.Kind = TBrowseKind::bkZipFolder;
        out.Folders.push_back(std::move(e));
    }
    out.Files.reserve(folder->Files.size());
    for (uint32_t i : folder->Files) {
        const TZipEntry& z = catalog->Entries()[i];
        TBackupEntry e;
        e.Name = std::string(TZipCatalog::BaseName(z.Name));
        // The entry's name counts from the archive's root, so it is joined to the archive and not
        // to the place. In "/b/a.zip", member "docs/x.txt" becomes "/b/a.zip/docs/x.txt"; joining
        // to the place would repeat "docs".
        e.Path = Join(place.Archive, z.Name);
        e.Kind = TBrowseKind::bkMember;
        e.Size = z.Header.USize;
        e.Time = DosTimeToUnix(z.Header.TimeStamp);
        e.Encrypted = z.Header.Encrypted();
        out.Files.push_back(std::move(e));
    }
}

// By name without regard to case (folded once per name), then by the exact name.
void SortByName(std::vector<TBackupEntry>& entries) {
    std::vector<std::pair<std::string, size_t>> keys;
    keys.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) keys.emplace_back(CaseFold(entries[i].Name), i);
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        // Settles names that differ only in case, so that "A" stands before "a" whatever order
        // they were read in.
        return entries[a.second].Name < entries[b.second].Name;
    });
    std::vector<TBackupEntry> sorted;
    sorted.reserve(entries.size());
    // Entries are moved only after the sort is finished, because the comparison still reads their
    // names.
    for (const auto& k : keys) sorted.push_back(std::move(entries[k.second]));
    entries = std::move(sorted);
}

}  // namespace

bool IsZipName(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    // Four characters from the last dot on means a three-letter extension: "a.zip" has 5 - 1 = 4,
    // "a.zipx" has 5 and is refused.
    if (dot == std::string::npos || name.size() - dot != 4) return false;
    // Setting bit 0x20 turns an ASCII capital into its small letter ('Z' 0x5A becomes 'z' 0x7A),
    // independent of the locale.
    return (name[dot + 1] | 0x20) == 'z' && (name[dot + 2] | 0x20) == 'i' && (name[dot + 3] | 0x20) == 'p';
}

TBackupPlace PlaceOf(const TBackupPlace& parent, const TBackupEntry& entry) {
    TBackupPlace p;
    p.Path = entry.Path;
    p.ZipAsFolder = parent.ZipAsFolder;
    p.Hidden = parent.Hidden;
    switch (entry.Kind) {
        case TBrowseKind::bkArchive:
            // Inner stays empty, which stands for the archive's root.
            p.Archive = entry.Path;
            break;
        case TBrowseKind::bkZipFolder:
            p.Archive = parent.Archive;
            // Inner carries no leading delimiter: "img" below the root is "img", and below "docs"
            // it is "docs/img".
            p.Inner = parent.Inner.empty() ? entry.Name : parent.Inner + kDelim + entry.Name;
            break;
        default:
            // A folder on disk needs only its path; the empty Archive is what sends it to the disk
            // listing.
            break;
    }
    return p;
}

TBackupListing ListBackupPlace(const TBackupPlace& place, TZipCatalogCache& zips) {
    TBackupListing out;
    // Starts as success; the two listing functions only ever clear it.
    out.Ok = true;
    if (place.InArchive()) ListArchive(place, zips, out);
    else ListDisk(place, out);
    SortByName(out.Folders);
    SortByName(out.Files);
    return out;
}

}  // namespace qv
