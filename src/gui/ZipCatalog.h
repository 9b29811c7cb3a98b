#pragma once
// A zip archive's directory as folders, for browsing: every member name is split at its delimiters
// into folders (also folders that have no entry of their own) and a file. Built once per archive
// off the window thread, then read from any thread. No toolkit.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "transfer/ZipFormat.h"

namespace qv {

class TZipCatalog {
public:
    struct TFolder {
        std::string Name;              // last component ("" for the archive's root)
        std::string Inner;             // path inside the archive, without trailing delimiter
        std::vector<uint32_t> Folders; // indices into Folders()
        std::vector<uint32_t> Files;   // indices into Entries()
    };

    // Arranges the entries (in directory order) into folders. "" and "." components are dropped.
    explicit TZipCatalog(std::vector<TZipEntry> entries);

    // Reads the archive's directory. Raises EZipError when it cannot be opened or is damaged.
    static std::shared_ptr<const TZipCatalog> Read(const std::string& archive);

    const std::vector<TZipEntry>& Entries() const { return FEntries; }
    const std::vector<TFolder>& Folders() const { return FFolders; }
    const TFolder& Root() const { return FFolders[0]; }
    // The folder at `inner` ("" or "/" for the root; a trailing delimiter is allowed), or null.
    const TFolder* Find(std::string_view inner) const;
    // The last component of an entry's name (what the list shows).
    static std::string_view BaseName(std::string_view memberName);

private:
    uint32_t FolderFor(uint32_t parent, std::string_view name);

    std::vector<TZipEntry> FEntries;
    std::vector<TFolder> FFolders;
    std::unordered_map<std::string, uint32_t> FByInner;
};

// The catalogs of the archives browsed last, checked against each archive's size and time before
// they are handed out again. Thread-safe.
class TZipCatalogCache {
public:
    explicit TZipCatalogCache(size_t capacity = 4) : FCapacity(capacity) {}
    // The catalog of `archive`, read again when the file changed. Raises EZipError as Read does.
    std::shared_ptr<const TZipCatalog> Get(const std::string& archive);

private:
    struct TSlot {
        std::string Archive;
        uint64_t Size = 0;
        uint64_t Time = 0;
        uint64_t Used = 0;
        std::shared_ptr<const TZipCatalog> Catalog;
    };
    std::mutex FMutex;
    std::vector<TSlot> FSlots;
    size_t FCapacity;
    uint64_t FClock = 0;
};

}  // namespace qv
