#pragma once
// The state of one run, shared by the files of the job (not part of the public interface).
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <algorithm>

#include "core/FileSystem.h"
#include "core/TargetDir.h"
#include "crypt/KeyCache.h"
#include "restore/RestoreJob.h"
#include "transfer/KeyLookAhead.h"
#include "transfer/SmallReadAhead.h"

namespace qv {

// How many items of a list the key look-ahead runs ahead of the one being restored. On a busy
// machine the run's thread loses its core to other programs for a few milliseconds at a time; a
// helper that may run no further than a few keys ahead then goes to sleep, and its core is lost
// too. 32 keys are some 5 ms of derivation, few enough that keys for items the run passes over
// (kept targets, skipped files) cost little.
inline constexpr size_t kKeysAhead = 32;
static_assert(static_cast<size_t>(TKeyCache::kPlaces) >= kKeysAhead + 4,
              "the key cache holds the look-ahead's keys and those in progress");

struct TRestoreJob::TRun {
    TRunKind Kind = TRunKind::rkRestore;
    // The target folder, opened once (restore and plan); null when it cannot be opened, and for the
    // runs that have no target.
    std::unique_ptr<TTargetDir> Dir;
    int DirError = 0;                 // why it could not be opened
    unsigned Copied = 0;
    unsigned Errors = 0;
    unsigned Failed = 0;
    bool StopFlag = false;            // a password prompt was cancelled
    std::vector<std::string> ErrorList;
    TItemCounts Items;
    // Keys of the run's next encrypted items, derived on a helper thread; what it holds goes with
    // the run (and the engines wipe their keys when they go).
    TKeyLookAhead Ahead{kKeysAhead};
    // The next small plain files of a restore, read on a second thread (mode Directory).
    TSmallReadAhead Reader;
    // The folder the run goes to next, listed before it gets there, and how far into the listing
    // its files are queued for reading ahead (mode Directory).
    std::string AheadFolder;
    std::vector<TFindData> AheadEntries;
    size_t AheadFed = 0;
    size_t AheadKeysFed = 0;  // how many of its entries the key look-ahead has been given
    unsigned Decisions[kPlanDecisionCount] = {};  // a plan's records by decision
    int64_t ListedBytes = 0;          // a list: the stored bytes of the items it names
    // Target paths that members of archives have been restored to in this run: a second member
    // with the same path is an error, never a silent replacement of the first.
    std::unordered_set<std::string> MemberTargets;

    // Two lines of the error list ("Error restoring file: " or, in a verify, "Error checking file: "
    // with the path, then the result text), counted.
    void AddError(const std::string& path, TResultCode code);
    void AddLine(const std::string& line);
};

// Size of the part of an ".enc" file that is not the file's content (salt, check value, code).
inline constexpr int64_t kEncOverhead = 30;

// How a backup file is restored, by its name (and gzip header).
struct TBackupKind {
    bool Gzip = false;       // unpacked by the gzip worker
    bool Encrypted = false;  // ".enc", or a gzip file whose header says so
    std::string Name;        // the target name: the name without the extension that was added
    int64_t USize = -1;      // gzip: the unpacked size from the header
};

// The stored form of a backup file as its name tells it (the gzip header is not read): with
// `unpack`, ".gz" and ".gze" are gzip files (".gze" encrypted); ".enc" is encrypted; the rest is
// copied as it is. `restoredName` gets the name a restore gives it.
TItemKind KindByName(const std::string& name, bool unpack, bool& encrypted, std::string& restoredName);

// The state of an item that reached its worker or the zip reader, from its result code (and the
// system error already in the record).
void ItemStateFromCode(TItemRecord& item, TResultCode rc);

// A question's or an error box's facts beside its text.
inline TMessage MakeMessage(TMessageId id, std::string text, std::string path = {}, std::string source = {},
                            uint64_t count = 0, TResultCode code = 0) {
    TMessage m;
    m.Id = id;
    m.Text = std::move(text);
    m.Path = std::move(path);
    m.Source = std::move(source);
    m.Count = count;
    m.Code = code;
    return m;
}

template <class Expect>
void TRestoreJob::FeedAhead(size_t& next, size_t current, size_t count, Expect expect) {
    next = std::max(next, current + 1);
    while (next < count && next <= current + kKeysAhead) {
        if (!expect(next)) return;
        ++next;
    }
}

// How many files of a folder are queued for reading ahead beyond the one being restored; the
// queue is topped up once half of it has been taken.
inline constexpr size_t kReadAheadFiles = 128;

// How many files of the folder the run goes to next are read ahead before it gets there (they have
// no target folder yet, so the run makes their targets itself): enough to cover the change of folder.
inline constexpr size_t kFilesListedAhead = 8;

// Joins a folder below the target and a name ("" folder: the name alone).
std::string JoinRel(const std::string& folder, const std::string& name);

}  // namespace qv
