#pragma once
// Looking for backup files without restoring them: by name and date below a folder (inside zip
// archives too), and every copy of one file across the backup sets of a schedule. Both read folder
// listings and archive directories only: no file's content, and they write nothing.
//
// What they find comes as item records (restore/RunRecords.h), so each frontend words them as it
// words the items of a run: a found file or member is a record in state isRestored (Source in the
// form mode Files takes: ".../arch.zip/path/in/archive"; Kind and Encrypted by the stored form;
// Time, Size and StoredSize as TItemRecord says; Set for a copy of a schedule); a place that could
// not be searched is a record in state isFailed with its Cause, Code and SystemError (a source that
// is not there, a folder that cannot be listed, an archive that cannot be read, a folder link given
// as the source).
#include <cstdint>
#include <string>

#include "restore/RunRecords.h"

namespace qv {

// Where the records go, on the thread that searches.
class TSearchSink {
public:
    virtual ~TSearchSink() = default;
    // One record, as soon as it is known.
    virtual void Found(const TItemRecord& item) = 0;
    // Asked between folder entries and archive members: false ends the search at once.
    virtual bool KeepGoing() = 0;
};

// A range of last-write times, Unix seconds (UTC): From <= time < To, each end open when not set.
struct TTimeRange {
    bool HasFrom = false;
    int64_t From = 0;
    bool HasTo = false;
    int64_t To = 0;
    bool Contains(int64_t time) const { return (!HasFrom || time >= From) && (!HasTo || time < To); }
    bool Open() const { return !HasFrom && !HasTo; }
};

struct TSearchQuery {
    // A wildcard mask as the user types it ("*", "?", no regard to case; see MatchesMask), matched
    // against a file's stored name and against the name a restore gives it (without ".gz", ".gze" or
    // ".enc"); a member by the last part of its stored name. Empty: every file.
    std::string NameMask;
    TTimeRange Times;
};

struct TSearchOutcome {
    unsigned Found = 0;    // records in state isRestored
    unsigned Failed = 0;   // records in state isFailed
    bool Stopped = false;  // KeepGoing said no
};

// Searches below `source`: a backup folder (its subfolders depth first, each archive in it as a
// folder), an archive, or a folder inside one (".../arch.zip/sub"). Folder links are not entered; a
// link to a file counts as that file. The archives are the files whose name has the extension "zip".
TSearchOutcome SearchBackup(const std::string& source, const TSearchQuery& query, TSearchSink& sink);

// Every copy of the file `path` (a path below a backup set, native delimiters, compared without
// regard to case; a file's name may be given as stored or as a restore names it) in the backup sets
// directly below `base` (every visible folder, as the schedule takes them with an empty set mask),
// whose last-write time lies in `times`. When `path` names a folder, every copy of every file below
// it. The copies come sorted by their path below the set (case folded), then by time, then by set;
// each record names its set in Set. Failures come as they are met.
TSearchOutcome FindVersions(const std::string& base, const std::string& path, const TTimeRange& times,
                            TSearchSink& sink);

}  // namespace qv
