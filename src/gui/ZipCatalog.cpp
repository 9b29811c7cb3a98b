/*
 * Turns the flat member names of a zip archive into a tree of folders and caches such trees.
 * Folders refer to subfolders and entries by index, and a map from inner path to index prevents
 * duplicates while building and serves Find afterwards. The cache shares read-only catalogs,
 * reuses one only while the file's size and time are unchanged, and gives up the least recently
 * used slot when it is full.
 */
#include "gui/ZipCatalog.h"

#include "core/FileSystem.h"
#include "transfer/ZipRead.h"

namespace qv {

namespace {

constexpr char kDelim = '/';

std::string_view TrimDelims(std::string_view s) {
    while (!s.empty() && s.back() == kDelim) s.remove_suffix(1);
    while (!s.empty() && s.front() == kDelim) s.remove_prefix(1);
    return s;
}

}  // namespace

std::string_view TZipCatalog::BaseName(std::string_view memberName) {
    while (!memberName.empty() && memberName.back() == kDelim) memberName.remove_suffix(1);
    // Trailing delimiters are already gone, so "a/b/" gives "b". The result points into the
    // caller's string.
    const size_t p = memberName.find_last_of(kDelim);
    return p == std::string_view::npos ? memberName : memberName.substr(p + 1);
}

uint32_t TZipCatalog::FolderFor(uint32_t parent, std::string_view name) {
    std::string inner = FFolders[parent].Inner;
    if (!inner.empty()) inner += kDelim;
    inner.append(name);
    const auto it = FByInner.find(inner);
    if (it != FByInner.end()) return it->second;
    const auto index = static_cast<uint32_t>(FFolders.size());
    FFolders.push_back(TFolder{std::string(name), inner, {}, {}});
    // Indexed anew, because the push_back above may have moved all folders; a reference taken
    // earlier would dangle.
    FFolders[parent].Folders.push_back(index);
    FByInner.emplace(std::move(inner), index);
    return index;
}

TZipCatalog::TZipCatalog(std::vector<TZipEntry> entries) : FEntries(std::move(entries)) {
    FFolders.push_back(TFolder{});
    FByInner.emplace(std::string(), 0);
    for (size_t i = 0; i < FEntries.size(); ++i) {
        const TZipEntry& e = FEntries[i];
        std::string_view rest = e.Name;
        uint32_t folder = 0;
        // Every component but the last is a folder; the last is a folder for a folder entry.
        for (;;) {
            const size_t p = rest.find(kDelim);
            const std::string_view part = rest.substr(0, p);
            rest = p == std::string_view::npos ? std::string_view() : rest.substr(p + 1);
            // Delimiters alone do not make another component: in "a//" the part "a" is already the
            // last one.
            const bool last = TrimDelims(rest).empty();
            if (!part.empty() && part != ".") {
                if (!last || e.Header.IsDir) folder = FolderFor(folder, part);
                else FFolders[folder].Files.push_back(static_cast<uint32_t>(i));
            }
            if (last) break;
        }
    }
}

const TZipCatalog::TFolder* TZipCatalog::Find(std::string_view inner) const {
    // The keys carry no outer delimiters, so "/a/b/" is looked up as "a/b".
    const auto it = FByInner.find(std::string(TrimDelims(inner)));
    return it == FByInner.end() ? nullptr : &FFolders[it->second];
}

std::shared_ptr<const TZipCatalog> TZipCatalog::Read(const std::string& archive) {
    TZipRead zip(archive, std::string_view(), 0, 0);
    zip.ReadDirectory();
    return std::make_shared<const TZipCatalog>(zip.Directory());
}

std::shared_ptr<const TZipCatalog> TZipCatalogCache::Get(const std::string& archive) {
    TFindData data;
    // Taken before the archive is read: if the file changes meanwhile, the slot keeps the older
    // size and time and the next call reads again.
    const bool known = GetFindData(archive, data);
    {
        std::lock_guard<std::mutex> lock(FMutex);
        for (TSlot& s : FSlots) {
            if (s.Archive == archive && known && s.Size == data.Size && s.Time == data.LastWriteTime) {
                s.Used = ++FClock;
                return s.Catalog;
            }
        }
    }
    // Read outside the lock: another archive may be listed at the same time.
    std::shared_ptr<const TZipCatalog> catalog = TZipCatalog::Read(archive);
    std::lock_guard<std::mutex> lock(FMutex);
    TSlot* slot = nullptr;
    // Searched again, since another thread may have stored this archive while the lock was free;
    // reusing its slot avoids a duplicate.
    for (TSlot& s : FSlots)
        if (s.Archive == archive) slot = &s;
    if (slot == nullptr && FSlots.size() < FCapacity) slot = &FSlots.emplace_back();
    if (slot == nullptr) {
        // The smallest Used is the oldest use: of 5, 3 and 9, the slot with 3 is replaced. Callers
        // still holding its catalog keep it alive.
        slot = &FSlots.front();
        for (TSlot& s : FSlots)
            if (s.Used < slot->Used) slot = &s;
    }
    *slot = TSlot{archive, data.Size, data.LastWriteTime, ++FClock, catalog};
    return catalog;
}

}  // namespace qv
