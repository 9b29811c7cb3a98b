/*
 * Searches backup files and the members of zip archives by name mask and time, and finds the
 * copies of one path across backup sets. SearchBackup decides whether the source is an archive, a
 * folder or a file, and TSearch walks it and reports hits as they come. FindVersions borrows
 * TSearch for records, failures and the stop check, but TVersions gathers its copies first and
 * hands them out sorted. Places that cannot be read become failed records instead of ending the
 * walk. The sink is asked before each entry, and once it refuses, the nested walks unwind.
 */
#include "restore/BackupSearch.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <tuple>
#include <vector>

#include "core/CaseFold.h"
#include "core/FileSystem.h"
#include "core/FileTimes.h"
#include "core/SystemError.h"
#include "restore/RestoreRun.h"
#include "restore/ZipPath.h"
#include "transfer/ZipRead.h"

namespace qv {

namespace {

bool IsZipName(std::string_view name) { return SameText(GetExt(name), "zip"); }

// The last part of a member's name (decoded into the system's own delimiter).
std::string_view LeafOf(std::string_view member) {
    const size_t cut = member.find_last_of(PathDelim);
    return cut == std::string_view::npos ? member : member.substr(cut + 1);
}

// Serves one search: it refers to the caller's query and sink, which must outlive it, and Outcome
// adds up across all nested calls.
class TSearch {
public:
    TSearch(const TSearchQuery& query, TSearchSink& sink) : FQuery(query), FSink(sink) {}

    TSearchOutcome Outcome;

    // Asks the sink whether to go on; once it said no, the answer stays no.
    bool Go() {
        if (Outcome.Stopped) return false;
        if (!FSink.KeepGoing()) Outcome.Stopped = true;
        return !Outcome.Stopped;
    }
    // Failures reach the sink through Found, just as hits do; the state set here marks them.
    void Fail(TItemRecord& item) {
        item.State = TItemState::isFailed;
        ++Outcome.Failed;
        FSink.Found(item);
    }
    void Hit(const TItemRecord& item) {
        ++Outcome.Found;
        FSink.Found(item);
    }
    void FailPlace(const std::string& path, TItemKind kind, TItemCause cause, int err) {
        TItemRecord item;
        item.Source = path;
        item.Kind = kind;
        item.Cause = cause;
        item.SystemError = err;
        // An `err` of 0 means that no system call failed, so the text stays empty.
        item.SystemText = err != 0 ? SystemErrorText(err) : std::string();
        Fail(item);
    }

    bool NameMatches(std::string_view name) const {
        if (FQuery.NameMask.empty() || MatchesMask(name, FQuery.NameMask)) return true;
        bool encrypted = false;
        std::string restored;
        KindByName(std::string(name), true, encrypted, restored);
        // The mask may fit the stored name or the restored one, so "*.txt" also finds a text file
        // stored under a longer name. Equal length is taken as an unchanged name, which was tested
        // above.
        return restored.size() != name.size() && MatchesMask(restored, FQuery.NameMask);
    }

    // A backup file (a link to one counts as the file) by its path; `listed` when the listing read
    // its data already. The record, or false when its time is outside the range.
    bool FileRecord(const std::string& path, std::string_view name, const TFindData* listed, TItemRecord& item) const {
        TFindData data;
        // The listed data of a link is passed over and the path looked up instead, because the
        // link counts as the file it leads to.
        if (listed != nullptr && !listed->IsLink()) data = *listed;
        else GetEntryData(path, true, data);
        item = TItemRecord{};
        item.Source = path;
        std::string restored;
        item.Kind = KindByName(std::string(name), true, item.Encrypted, restored);
        item.Time = data.LastWriteTime != 0 ? FileTimeToUnix(data.LastWriteTime) : 0;
        item.StoredSize = static_cast<int64_t>(data.Size);
        // For gzip the stored size does not tell the original one, so Size is left unset. An
        // encrypted file shorter than the overhead gives 0 rather than a negative size.
        if (item.Kind != TItemKind::ikGzip)
            item.Size = item.Encrypted ? std::max<int64_t>(item.StoredSize - kEncOverhead, 0) : item.StoredSize;
        return FQuery.Times.Contains(item.Time);
    }

    void File(const std::string& path, std::string_view name, const TFindData* listed) {
        if (!NameMatches(name)) return;
        TItemRecord item;
        if (FileRecord(path, name, listed, item)) Hit(item);
    }

    void Folder(const std::string& path, bool top) {
        std::vector<TFindData> entries;
        // Times are read with the listing only when they decide; else only for the files that match,
        // which the listing reads beside the folder it holds open.
        const TEntryData what = FQuery.Times.Open() ? TEntryData::edKind : TEntryData::edFull;
        // Zip archives are left out because they are searched inside and not recorded as files, so
        // their own times are not needed.
        const auto wanted = [this](std::string_view name) { return !IsZipName(name) && NameMatches(name); };
        if (const int err = ListFolder(path, entries, what, wanted); err != 0) {
            // Only the folder the caller named can be "not found"; one that vanishes deeper in the
            // walk counts as unreadable.
            FailPlace(path, TItemKind::ikFolder,
                      top && IsNoEntryError(err) ? TItemCause::icNotFound : TItemCause::icFolderUnreadable, err);
            // A listing can fail partway; the entries it did deliver are still searched.
            if (entries.empty()) return;
        }
        const std::string prefix = AddPathDelim(path);
        for (const TFindData& e : entries) {
            if (!Go()) return;
            if (e.IsDir()) {
                Folder(prefix + e.Name, false);
            } else if (e.LinkToDir) {
                // Following a link back to a folder above would make the recursion endless.
                continue;  // never entered
            } else if (IsZipName(e.Name)) {
                // The archive's own name is not tested against the mask, so "*.txt" still finds
                // text members in any archive.
                const std::string full = prefix + e.Name;
                Archive(full, "", full);
            } else if (NameMatches(e.Name)) {
                // A kind-only entry has no time; it is looked up by its path.
                TItemRecord item;
                if (FileRecord(prefix + e.Name, e.Name, e.LastWriteTime != 0 ? &e : nullptr, item)) Hit(item);
            }
        }
    }

    // The members of `archive` below the folder `prefix` ("" for all; a member of that very name
    // too); `source` names it in a failure.
    void Archive(const std::string& archive, const std::string& prefix, const std::string& source) {
        // Prepared once for both failures below: an archive that cannot be read and a folder that
        // is not in it.
        TItemRecord whole;
        whole.Kind = prefix.empty() ? TItemKind::ikFile : TItemKind::ikFolder;
        whole.Source = source;
        whole.Archive = archive;
        whole.Member = prefix;
        std::unique_ptr<TZipRead> zip;
        try {
            zip = std::make_unique<TZipRead>(archive, std::string_view(), 0, 0);
            zip->ReadDirectory();
        } catch (const EZipError& e) {
            whole.Code = e.ZipError();
            whole.SystemError = e.SystemError();
            // Codes outside 1 to 65535 keep their number in the record but get no text.
            whole.SystemText = e.SystemError() > 0 && e.SystemError() < 0x10000 ? SystemErrorText(e.SystemError())
                                                                                 : std::string();
            // The archive becomes one failed record, and a folder walk goes on with its next
            // entry.
            Fail(whole);
            return;
        }
        std::string below = prefix;
        while (!below.empty() && below.back() == PathDelim) below.pop_back();
        // The added delimiter keeps similar names apart: with '/' as delimiter, the prefix "docs"
        // takes "docs/a.txt" but not "docs2/a.txt". A member named just "docs" passes through the
        // second comparison.
        const std::string folder = below.empty() ? below : below + PathDelim;
        // Starts true when the whole archive is searched, so an empty archive is not a failure.
        bool any = below.empty();
        for (const TZipEntry& entry : zip->Directory()) {
            if (!Go()) return;
            const std::string& m = entry.Name;
            if (!below.empty()) {
                if (!StartsWithText(m, folder) && !SameText(m, below)) continue;
                // Set before the name and time tests: a folder that exists but holds no match
                // gives no hits and no failure.
                any = true;
            }
            if (entry.Header.IsDir || !NameMatches(LeafOf(m))) continue;
            const uint32_t time = DosTimeToUnix(entry.Header.TimeStamp);
            if (!FQuery.Times.Contains(time)) continue;
            TItemRecord item;
            item.Kind = TItemKind::ikMember;
            item.Encrypted = entry.Header.Encrypted();
            item.Source = AddPathDelim(archive) + m;
            item.Archive = archive;
            item.Member = m;
            item.Time = time;
            item.Size = entry.Header.USize;
            item.StoredSize = entry.Header.CSize;
            Hit(item);
        }
        if (!any) {
            whole.Cause = TItemCause::icNotInArchive;
            Fail(whole);
        }
    }

private:
    const TSearchQuery& FQuery;
    TSearchSink& FSink;
};

}  // namespace

TSearchOutcome SearchBackup(const std::string& source, const TSearchQuery& query, TSearchSink& sink) {
    TSearch search(query, sink);
    std::string archive = source, member;
    TFindData data;
    // Has to come first, because a path into an archive is no entry on disk and would be reported
    // as not found. On success it leaves the archive's path and the inner part in the two
    // variables.
    if (SplitZipPathOnDisk(archive, member)) {
        search.Archive(archive, member, source);
    } else if (!GetEntryData(source, false, data)) {
        search.FailPlace(source, TItemKind::ikFile, TItemCause::icNotFound, 0);
    } else if (data.IsDir()) {
        search.Folder(source, true);
    } else if (LongDirectoryExists(source, true)) {
        // As a restore takes it: a link to a folder is not followed.
        search.FailPlace(source, TItemKind::ikFolder, TItemCause::icFolderLink, 0);
    } else {
        std::string folder, name;
        SplitPath(source, folder, name);
        // A single file is still held against the mask and the time range, so it may give no hit.
        search.File(source, name, nullptr);
    }
    return search.Outcome;
}

namespace {

// The copies of one path below the backup sets, gathered before they are handed out in order.
class TVersions {
public:
    explicit TVersions(TSearch& search) : FSearch(search) {}

    // The folder `folder` of the set `set` (path `rel` below it): the parts of the wanted path from
    // `part` on are looked for in it.
    void Resolve(const std::string& folder, const std::string& set, const std::string& rel,
                 const std::vector<std::string>& parts, size_t part) {
        std::vector<TFindData> entries;
        if (const int err = ListFolder(folder, entries, TEntryData::edKind); err != 0) {
            FSearch.FailPlace(folder, TItemKind::ikFolder, TItemCause::icFolderUnreadable, err);
            if (entries.empty()) return;
        }
        // For "docs/a.txt", part 0 leads into the folder "docs" and part 1 is the last, where
        // files are compared too.
        const bool last = part + 1 == parts.size();
        const std::string prefix = AddPathDelim(folder);
        for (const TFindData& e : entries) {
            if (!FSearch.Go()) return;
            const std::string name = rel.empty() ? e.Name : rel + PathDelim + e.Name;
            if (e.IsDir()) {
                // Compared without regard to case, so where "Docs" and "docs" both exist, both are
                // followed.
                if (!SameText(e.Name, parts[part])) continue;
                // When the wanted path names a folder, every file below it counts as a copy.
                if (last) Below(prefix + e.Name, set, name);
                else Resolve(prefix + e.Name, set, name, parts, part + 1);
                continue;
            }
            if (!last || e.LinkToDir) continue;
            bool encrypted = false;
            std::string restored;
            KindByName(e.Name, true, encrypted, restored);
            // Either name may match, so plain, compressed and encrypted copies of one file are all
            // found.
            if (SameText(e.Name, parts[part]) || SameText(restored, parts[part])) Add(prefix + e.Name, set, name);
        }
    }

    // Every file below `folder`, depth first.
    void Below(const std::string& folder, const std::string& set, const std::string& rel) {
        std::vector<TFindData> entries;
        if (const int err = ListFolder(folder, entries, TEntryData::edKind); err != 0) {
            FSearch.FailPlace(folder, TItemKind::ikFolder, TItemCause::icFolderUnreadable, err);
            if (entries.empty()) return;
        }
        const std::string prefix = AddPathDelim(folder);
        for (const TFindData& e : entries) {
            if (!FSearch.Go()) return;
            const std::string name = rel.empty() ? e.Name : rel + PathDelim + e.Name;
            if (e.IsDir()) Below(prefix + e.Name, set, name);
            else if (!e.LinkToDir) Add(prefix + e.Name, set, name);
        }
    }

    void Add(const std::string& path, const std::string& set, const std::string& rel) {
        TItemRecord item;
        std::string folder, name;
        SplitPath(path, folder, name);
        // The listings here read only kinds, so null makes FileRecord look up time and size by
        // path. Copies outside the time range end here.
        if (!FSearch.FileRecord(path, name, nullptr, item)) return;
        item.State = TItemState::isRestored;
        item.Set = set;
        // Copies of one file sort together whatever their stored form.
        bool encrypted = false;
        std::string restored;
        KindByName(rel, true, encrypted, restored);
        // The key is the restored path below the set in folded case, the same for each stored
        // form. The item may be moved because nothing reads it afterwards.
        FCopies.push_back({CaseFold(restored), std::move(item)});
    }

    void HandOut() {
        // Sorts by file, then time, then set; copies equal in all three keep the order in which
        // they were found.
        std::stable_sort(FCopies.begin(), FCopies.end(), [](const TCopy& a, const TCopy& b) {
            return std::tie(a.Key, a.Item.Time, a.Item.Set) < std::tie(b.Key, b.Item.Time, b.Item.Set);
        });
        // Copies are counted as found only here, while failures were already reported during the
        // walk.
        for (const TCopy& c : FCopies) FSearch.Hit(c.Item);
    }

private:
    struct TCopy {
        std::string Key;
        TItemRecord Item;
    };
    TSearch& FSearch;
    std::vector<TCopy> FCopies;
};

}  // namespace

TSearchOutcome FindVersions(const std::string& base, const std::string& path, const TTimeRange& times,
                            TSearchSink& sink) {
    // Must stay in scope until the end, since the search refers to it. Only its time range matters
    // here; names are compared by TVersions.
    TSearchQuery query;
    query.Times = times;
    TSearch search(query, sink);
    std::vector<std::string> parts;
    // Empty and "." parts are dropped, so with '/' as delimiter "docs//./a.txt" gives "docs" and
    // "a.txt". An empty path gives no parts, and each set is then listed whole.
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find(PathDelim, start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    std::vector<TFindData> sets;
    // An error on the base folder ends the search, even if some sets were listed.
    if (const int err = ListFolder(base, sets, TEntryData::edKind); err != 0) {
        search.FailPlace(base, TItemKind::ikFolder, IsNoEntryError(err) ? TItemCause::icNotFound : TItemCause::icFolderUnreadable,
                         err);
        return search.Outcome;
    }
    TVersions versions(search);
    const std::string prefix = AddPathDelim(base);
    for (const TFindData& set : sets) {
        if (!search.Go()) break;
        // The sets as the schedule takes them: visible folders (a link is not entered).
        if (!set.IsDir() || (set.Attr & faHidden)) continue;
        if (parts.empty()) versions.Below(prefix + set.Name, set.Name, "");
        else versions.Resolve(prefix + set.Name, set.Name, "", parts, 0);
    }
    // After a stop the copies gathered so far are not handed out, as the list would lack those
    // from the remaining sets.
    if (!search.Outcome.Stopped) versions.HandOut();
    return search.Outcome;
}

}  // namespace qv
