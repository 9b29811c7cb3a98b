#include "transfer/KeyLookAhead.h"

#include <exception>

#include "core/FileStream.h"
#include "crypt/KeyCache.h"
#include "transfer/GzipFile.h"

namespace qv {

TKeyLookAhead::~TKeyLookAhead() {
    {
        std::lock_guard lock(FLock);
        FStop = true;
        FQueue.clear();
    }
    FChanged.notify_all();
    FHost.Release();
}

void TKeyLookAhead::ExpectFile(const std::string& path, bool gzip, std::shared_ptr<TKeyCache> keys) {
    TItem item;
    item.Path = path;
    item.Gzip = gzip;
    item.Keys = std::move(keys);
    Add(std::move(item));
}

void TKeyLookAhead::ExpectMember(const std::string& archive, const TPkHeader& entry, std::shared_ptr<TKeyCache> keys) {
    TItem item;
    item.Path = archive;
    item.Member = true;
    item.Entry = entry;
    item.Keys = std::move(keys);
    Add(std::move(item));
}

void TKeyLookAhead::Add(TItem item) {
    if (!item.Keys) return;
    {
        std::lock_guard lock(FLock);
        item.Number = ++FQueued;
        FQueue.push_back(std::move(item));
        if (FWindow > 0 && FQueue.size() > FWindow) FQueue.pop_front();
    }
    FChanged.notify_all();
    if (FStarted) return;
    try {
        FHost = TWorkerHostLease::Take();
        FHost->Run([this] { Helper(); });
        FStarted = true;
    } catch (const std::exception&) {
        // No thread to be had: the keys are derived when the records are read.
        std::lock_guard lock(FLock);
        FQueue.clear();
    }
}

void TKeyLookAhead::Clear() {
    std::unique_lock lock(FLock);
    FQueue.clear();
    FChanged.wait(lock, [this] { return !FBusy; });
}

void TKeyLookAhead::Drain() {
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [this] { return FQueue.empty() && !FBusy; });
}

size_t TKeyLookAhead::Waiting() const {
    std::lock_guard lock(FLock);
    return FQueue.size();
}

void TKeyLookAhead::Helper() {
    std::unique_lock lock(FLock);
    for (;;) {
        FChanged.wait(lock, [this] { return FStop || !FQueue.empty(); });
        if (FStop) break;
        const TItem item = std::move(FQueue.front());
        FQueue.pop_front();
        FBusy = true;
        lock.unlock();
        try {
            Derive(item);
        } catch (const std::exception&) {
            // A file that cannot be read here fails again, and is reported, when it is restored.
        }
        lock.lock();
        FBusy = false;
        FChanged.notify_all();
    }
    FArchive.reset();
}

void TKeyLookAhead::Derive(const TItem& item) {
    uint8_t salt[kMaxSaltLength];
    const size_t length = static_cast<size_t>(item.Keys->SaltLength());
    if (ReadSalt(item, salt, length) && !Passed(item)) item.Keys->DeriveAhead(salt);
}

bool TKeyLookAhead::Passed(const TItem& item) const {
    std::lock_guard lock(FLock);
    return FWindow > 0 && FQueued - item.Number >= FWindow;
}

bool TKeyLookAhead::ReadSalt(const TItem& item, uint8_t* salt, size_t length) {
    int err = 0;
    if (item.Member) {
        if (!FArchive || FArchiveName != item.Path) {
            FArchive.reset();
            FArchive = TFileStream::OpenRead(item.Path, err);
            if (!FArchive) return false;
            FArchiveName = item.Path;
        }
        TZipFileInfo info;
        if (!ReadMemberHeader(*FArchive, item.Entry, info)) return false;
        return ReadFully(*FArchive, salt, length) == length;
    }
    auto file = TFileStream::OpenRead(item.Path, err);
    if (!file) return false;
    if (item.Gzip) {
        std::string name;
        uint32_t mtime = 0;
        int64_t csize = 0, usize = 0;
        bool encrypted = false;
        if (ReadGzipHeader(*file, name, mtime, csize, usize, encrypted) != 0 || !encrypted) return false;
    }
    return ReadFully(*file, salt, length) == length;
}

}  // namespace qv
