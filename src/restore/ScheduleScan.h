#pragma once
// The candidates of a restore from scheduled backups: for every relative path found in the backup
// sets (the key, compared without regard to case), the newest copy whose time lies before the limit.
//
// Keys keep the order in which they were first found. A key is found in constant time through a
// hash of its folded form beside the ordered list. Memory per candidate: the key's bytes once, plus
// 24 bytes of entry and 4-8 bytes of hash slot; the full path of the chosen copy is not stored but
// rebuilt from the start folder it was found in and the key.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/CaseFold.h"

namespace qv {

class TCandidateList {
public:
    TCandidateList();
    ~TCandidateList();
    TCandidateList(const TCandidateList&) = delete;
    TCandidateList& operator=(const TCandidateList&) = delete;

    // Registers a start folder (a backup set or a drive folder, with a trailing delimiter).
    uint32_t AddStartFolder(std::string folder);

    // Keeps the size of each chosen copy too (8 more bytes per candidate); call before the scan.
    void KeepSizes() { FKeepSizes = true; }

    // A copy of `key` found below start folder `start` with last-write time `time` and `size`
    // bytes. A new key is appended; a known key takes this copy (and its spelling) only when `time`
    // is greater (unsigned); an equal or older copy leaves the entry as it is.
    void Offer(std::string_view key, uint32_t start, uint32_t time, uint64_t size = 0);

    size_t Count() const { return FEntries.size(); }
    bool Empty() const { return FEntries.empty(); }
    std::string_view Key(size_t i) const;
    uint32_t TimeStamp(size_t i) const { return FEntries[i].Time; }
    // Start folder + key: the full path of the chosen copy.
    std::string FullPath(size_t i) const;
    // The start folder (backup set or drive folder, with its trailing delimiter) of the chosen copy.
    const std::string& StartFolder(size_t i) const { return FStarts[FEntries[i].Start]; }
    // The chosen copy's size; -1 unless KeepSizes was called.
    int64_t Size(size_t i) const { return FKeepSizes ? static_cast<int64_t>(FSizes[i]) : -1; }
    // Index of `key` or -1.
    ptrdiff_t Find(std::string_view key) const;

    // Bytes held (entries, table, key arena, start folders): the memory check of the benchmark.
    size_t MemoryUsed() const;

private:
    struct TEntry {
        const char* Key;
        uint32_t KeyLen;
        uint32_t Start;
        uint32_t Time;
        uint32_t Hash;  // low 32 bits of the folded hash
    };
    const char* Store(std::string_view key);
    void Grow();

    std::vector<TEntry> FEntries;
    std::vector<uint32_t> FTable;  // entry index + 1; 0 = free
    std::vector<std::unique_ptr<char[]>> FChunks;
    size_t FChunkUsed = 0;
    size_t FChunkSize = 0;
    std::vector<std::string> FStarts;
    bool FKeepSizes = false;
    std::vector<uint64_t> FSizes;  // beside FEntries, with KeepSizes
};

// Folders below the target whose paths differ only in letter case are one folder, as on a file
// system that ignores case (where the backups are made): the spelling asked for first is kept.
class TFolderSpelling {
public:
    // `relDir` ("a/B/c", native delimiters) with every folder on the way spelt as it was first.
    std::string Spell(std::string_view relDir);

private:
    TCaseFoldMap<std::string> FFirst;  // a folder path, any spelling -> its first spelling
};

// The scan of one backup base folder.
struct TScanOptions {
    std::string SetMask;    // empty: every set (as MatchesMask takes it)
    std::string DriveMask;  // empty: files lie directly in the sets
    uint32_t Limit = 0;     // only copies whose time is below it (unsigned)
};

// Scans `base` (with trailing delimiter) into `list`. `keepGoing` is asked before each folder and
// while listing; `pauseWait` is called before each set and drive folder (it returns while paused
// only when continued).
void CollectCandidates(const std::string& base, const TScanOptions& options, TCandidateList& list,
                       const std::function<bool()>& keepGoing, const std::function<void()>& pauseWait);

// The limit of a reference day: the start of the next day as UTC seconds, 32 bits.
uint32_t DayLimit(int year, int month, int day);

}  // namespace qv
