/*
 * Walks the backup sets below a base folder and keeps, for each relative path compared without
 * regard to case, the newest copy older than a time limit. CollectCandidates chooses the sets, and
 * drive folders if asked, registers each as a start folder and lets TScanner walk it. Each file in
 * time goes to Offer, which adds an entry or updates the one already there through an
 * open-addressed hash table. DayLimit supplies the limit before a scan, and TFolderSpelling
 * settles folder names after it.
 */
#include "restore/ScheduleScan.h"

#include <cstring>

#include "core/CaseFold.h"
#include "core/FileSystem.h"
#include "core/FileTimes.h"

namespace qv {

namespace {

constexpr size_t kChunk = 256 * 1024;

// The hash must ignore case just as SameText does, because lookups compare hashes first and would
// otherwise miss a key in another spelling.
uint32_t HashOf(std::string_view key) { return static_cast<uint32_t>(CaseFoldHash(key)); }

}  // namespace

uint32_t DayLimit(int year, int month, int day) {
    // The day D as a date value (days since 1899-12-30), then the start of D + 1 without any
    // time-zone shift: the calendar day is a UTC day.
    const double d = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + 25569);
    return static_cast<uint32_t>(DateToUnixSeconds(d + 1));
}

// The size must be a power of two, since slots are found by masking with size - 1. A slot holds
// the entry index plus one, so that 0 can mean empty.
TCandidateList::TCandidateList() { FTable.assign(1024, 0); }
TCandidateList::~TCandidateList() = default;

uint32_t TCandidateList::AddStartFolder(std::string folder) {
    FStarts.push_back(std::move(folder));
    return static_cast<uint32_t>(FStarts.size() - 1);
}

// Entries point straight into the chunks. A full chunk is left as it is and a new one added, so
// earlier pointers stay valid; a key longer than kChunk gets a chunk of its own size. Keys have no
// terminating zero.
const char* TCandidateList::Store(std::string_view key) {
    if (FChunks.empty() || FChunkUsed + key.size() > FChunkSize) {
        FChunkSize = key.size() > kChunk ? key.size() : kChunk;
        FChunks.push_back(std::make_unique<char[]>(FChunkSize));
        FChunkUsed = 0;
    }
    char* p = FChunks.back().get() + FChunkUsed;
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!key.empty()) std::memcpy(p, key.data(), key.size());
    FChunkUsed += key.size();
    return p;
}

std::string_view TCandidateList::Key(size_t i) const { return {FEntries[i].Key, FEntries[i].KeyLen}; }

// Plain joining is enough because CollectCandidates registers start folders with their trailing
// delimiter.
std::string TCandidateList::FullPath(size_t i) const {
    std::string out = FStarts[FEntries[i].Start];
    out.append(FEntries[i].Key, FEntries[i].KeyLen);
    return out;
}

// Returns the entry index or -1. The probe has no other end than a match or an empty slot, so it
// relies on Offer keeping the table at most half full.
ptrdiff_t TCandidateList::Find(std::string_view key) const {
    const uint32_t h = HashOf(key);
    const size_t mask = FTable.size() - 1;
    for (size_t s = h & mask;; s = (s + 1) & mask) {
        const uint32_t slot = FTable[s];
        if (slot == 0) return -1;
        const TEntry& e = FEntries[slot - 1];
        if (e.Hash == h && SameText(std::string_view(e.Key, e.KeyLen), key)) return slot - 1;
    }
}

// Entries are placed by their stored hash; no keys are compared, as the entries are already
// distinct.
void TCandidateList::Grow() {
    std::vector<uint32_t> table(FTable.size() * 2, 0);
    const size_t mask = table.size() - 1;
    for (size_t i = 0; i < FEntries.size(); ++i) {
        size_t s = FEntries[i].Hash & mask;
        while (table[s] != 0) s = (s + 1) & mask;
        table[s] = static_cast<uint32_t>(i + 1);
    }
    FTable.swap(table);
}

// Only a strictly newer time replaces an entry, so among equal times the first one offered stays:
// times 100, 200, 200 keep the second copy.
void TCandidateList::Offer(std::string_view key, uint32_t start, uint32_t time, uint64_t size) {
    const uint32_t h = HashOf(key);
    const size_t mask = FTable.size() - 1;
    size_t s = h & mask;
    for (;; s = (s + 1) & mask) {
        const uint32_t slot = FTable[s];
        if (slot == 0) break;
        TEntry& e = FEntries[slot - 1];
        if (e.Hash == h && SameText(std::string_view(e.Key, e.KeyLen), key)) {
            if (time > e.Time) {
                // The newer copy, keyed by its own spelling.
                if (std::string_view(e.Key, e.KeyLen) != key) {
                    // The entry's slot and hash stay right, since the new spelling differs only in
                    // case.
                    e.Key = Store(key);
                    e.KeyLen = static_cast<uint32_t>(key.size());
                }
                e.Start = start;
                e.Time = time;
                if (FKeepSizes) FSizes[slot - 1] = size;
            }
            return;
        }
    }
    FEntries.push_back({Store(key), static_cast<uint32_t>(key.size()), start, time, h});
    if (FKeepSizes) FSizes.push_back(size);
    FTable[s] = static_cast<uint32_t>(FEntries.size());
    // Doubles once more than half the slots are taken: with 1024 slots, at the 513th entry.
    if (FEntries.size() * 2 > FTable.size()) Grow();
}

// Each leading part of the path is settled in turn, and the spelling met first wins. After
// "Docs/Work", a request for "docs/new" finds "Docs" for its first part and yields "Docs/new".
std::string TFolderSpelling::Spell(std::string_view relDir) {
    std::string out;
    for (size_t start = 0; start < relDir.size();) {
        size_t end = relDir.find(PathDelim, start);
        if (end == std::string_view::npos) end = relDir.size();
        // The whole path so far is the lookup key, so folders of the same name under different
        // parents keep their own spellings.
        const std::string asked(relDir.substr(0, end));
        auto it = FFirst.find(asked);
        if (it == FFirst.end()) {
            std::string first = out.empty() ? std::string(relDir.substr(start, end - start))
                                            : out + PathDelim + std::string(relDir.substr(start, end - start));
            it = FFirst.emplace(asked, std::move(first)).first;
        }
        out = it->second;
        start = end + 1;
    }
    return out;
}

size_t TCandidateList::MemoryUsed() const {
    size_t n = FEntries.capacity() * sizeof(TEntry) + FTable.capacity() * sizeof(uint32_t) +
               FSizes.capacity() * sizeof(uint64_t);
    n += FChunks.size() * kChunk;
    for (const auto& s : FStarts) n += s.capacity() + sizeof(std::string);
    return n;
}

namespace {

struct TScanner {
    TCandidateList& List;
    const TScanOptions& Options;
    const std::function<bool()>& KeepGoing;
    // One buffer shared by all levels of the recursion; a deeper call overwrites it.
    std::vector<TFindData> Entries;

    // Files of `rel` below start folder `start` (path `base`), then its subfolders, depth first.
    void CollectFiles(const std::string& base, uint32_t start, const std::string& rel) {
        const std::string folder = rel.empty() ? base : base + rel + PathDelim;
        if (!KeepGoing()) return;
        // A start folder that is a link is not entered; links to folders below it are left out.
        if (rel.empty() && IsReparseDir(base.substr(0, base.size() - 1), false)) return;
        ListFolder(folder, Entries, TEntryData::edFull);
        // Subfolder names are copied out because the walk into them reuses Entries.
        std::vector<std::string> subfolders;
        std::string key;
        for (const TFindData& e : Entries) {
            if (e.IsDir()) subfolders.push_back(e.Name);
            if (e.IsDir() || e.LinkToDir) continue;
            const uint32_t time = FileTimeToUnix(e.LastWriteTime);
            // The limit itself is already outside: for 1970-01-01 it is 86400, so 86399 is taken
            // and 86400 is not.
            if (time >= Options.Limit) continue;
            // The key is relative to the start folder, which is what lets copies of one file in
            // different sets meet in Offer.
            key.assign(rel);
            if (!rel.empty()) key += PathDelim;
            key += e.Name;
            List.Offer(key, start, time, e.Size);
        }
        for (const std::string& sub : subfolders) {
            if (!KeepGoing()) return;
            CollectFiles(base, start, rel.empty() ? sub : rel + PathDelim + sub);
        }
    }
};

}  // namespace

// When keepGoing turns false the list simply stays partial; nothing is returned to say so, and the
// caller must check its own stop flag.
void CollectCandidates(const std::string& base, const TScanOptions& options, TCandidateList& list,
                       const std::function<bool()>& keepGoing, const std::function<void()>& pauseWait) {
    TScanner scanner{list, options, keepGoing, {}};
    std::vector<TFindData> sets;
    ListFolder(base, sets, TEntryData::edKind);
    for (const TFindData& set : sets) {
        pauseWait();
        // Sets: visible entries matching the mask (a matching file yields nothing).
        if ((set.Attr & faHidden) || !MatchesMask(set.Name, options.SetMask)) continue;
        const std::string setPath = AddPathDelim(base + set.Name);
        if (options.DriveMask.empty()) {
            scanner.CollectFiles(setPath, list.AddStartFolder(setPath), "");
            continue;
        }
        std::vector<TFindData> drives;
        ListFolder(setPath, drives, TEntryData::edKind);
        for (const TFindData& drive : drives) {
            if (!keepGoing()) return;
            pauseWait();
            if ((drive.Attr & faHidden) || !MatchesMask(drive.Name, options.DriveMask)) continue;
            const std::string drivePath = AddPathDelim(setPath + drive.Name);
            scanner.CollectFiles(drivePath, list.AddStartFolder(drivePath), "");
        }
    }
}

}  // namespace qv
