/*
 * Derives keys for encrypted files that are coming up, ahead of the reading of their records. The
 * Expect methods queue items; a helper thread, started on demand, and HelpOnce, handed to each key
 * cache as a callback, take them from the front, read the salt from the file and pass it to
 * DeriveAhead. FLock guards the queue and its counters and is released while files are read and
 * keys derived. Failures end quietly here, since this is only work done early.
 */
#include "transfer/KeyLookAhead.h"

#include <exception>

#include "core/FileStream.h"
#include "crypt/KeyCache.h"
#include "transfer/GzipFile.h"

namespace qv {

TKeyLookAhead::~TKeyLookAhead() {
    // The callbacks capture this object, so they are withdrawn before anything is torn down; a
    // cache that is already gone is skipped.
    for (const auto& helped : FHelped)
        if (const auto keys = helped.lock()) keys->DropHelp(this);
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
    bool helped = false;
    // Each cache gets the callback once. FHelped and FStarted are used without the lock, so items
    // must be added from one thread.
    for (const auto& h : FHelped) helped = helped || h.lock() == item.Keys;
    if (!helped) {
        std::erase_if(FHelped, [](const auto& h) { return h.expired(); });
        FHelped.push_back(item.Keys);
        item.Keys->SetHelp(this, [this] { return HelpOnce(); });
    }
    {
        std::lock_guard lock(FLock);
        item.Number = ++FQueued;
        FQueue.push_back(std::move(item));
        // The oldest waiting item gives way: with a window of 4, a fifth one pushes out the first.
        // A window of 0 sets no bound.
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
        // Without a helper, Drain could wait forever on items left here. FStarted stays false, so
        // the next item tries for a thread again.
        FQueue.clear();
    }
}

void TKeyLookAhead::Clear() {
    std::unique_lock lock(FLock);
    FQueue.clear();
    // Items already taken are waited for, so none is still being worked on when this returns.
    FChanged.wait(lock, [this] { return FBusy == 0; });
}

void TKeyLookAhead::Drain() {
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [this] { return FQueue.empty() && FBusy == 0; });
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
        // Raised under the same lock as the removal; otherwise Clear or Drain could see an idle
        // moment while this item is still in hand.
        ++FBusy;
        lock.unlock();
        try {
            Derive(item, FArchive, FArchiveName);
        } catch (const std::exception&) {
            // A file that cannot be read here fails again, and is reported, when it is restored.
        }
        lock.lock();
        --FBusy;
        FChanged.notify_all();
    }
    FArchive.reset();
}

bool TKeyLookAhead::HelpOnce() {
    TItem item;
    {
        std::lock_guard lock(FLock);
        if (FStop || FQueue.empty()) return false;
        item = std::move(FQueue.front());
        FQueue.pop_front();
        ++FBusy;
    }
    // FArchive belongs to the helper thread, which may be reading from it right now, so this
    // thread opens its own stream.
    std::unique_ptr<TStream> archive;
    std::string archiveName;
    try {
        Derive(item, archive, archiveName);
    } catch (const std::exception&) {
        // As on the helper: the reader of that record meets the fault and reports it.
    }
    std::lock_guard lock(FLock);
    --FBusy;
    FChanged.notify_all();
    return true;
}

void TKeyLookAhead::Derive(const TItem& item, std::unique_ptr<TStream>& archive, std::string& archiveName) {
    uint8_t salt[kMaxSaltLength];
    const size_t length = static_cast<size_t>(item.Keys->SaltLength());
    // The window is checked again after the file access, just before the derivation, because more
    // items may have been queued meanwhile.
    if (ReadSalt(item, salt, length, archive, archiveName) && !Passed(item)) item.Keys->DeriveAhead(salt);
}

bool TKeyLookAhead::Passed(const TItem& item) const {
    std::lock_guard lock(FLock);
    // With a window of 4 and 7 items queued so far, number 3 is passed (7 - 3 = 4) and number 4 is
    // still derived.
    return FWindow > 0 && FQueued - item.Number >= FWindow;
}

bool TKeyLookAhead::ReadSalt(const TItem& item, uint8_t* salt, size_t length, std::unique_ptr<TStream>& archive,
                             std::string& archiveName) {
    int err = 0;
    if (item.Member) {
        // Successive members of one archive share the open stream; another path replaces it.
        if (!archive || archiveName != item.Path) {
            archive.reset();
            archive = TFileStream::OpenRead(item.Path, err);
            if (!archive) return false;
            archiveName = item.Path;
        }
        TZipFileInfo info;
        if (!ReadMemberHeader(*archive, item.Entry, info)) return false;
        return ReadFully(*archive, salt, length) == length;
    }
    auto file = TFileStream::OpenRead(item.Path, err);
    if (!file) return false;
    if (item.Gzip) {
        std::string name;
        uint32_t mtime = 0;
        int64_t csize = 0, usize = 0;
        bool encrypted = false;
        // An unencrypted body has no salt. On success the header reader leaves the stream at the
        // body, where the salt comes first.
        if (ReadGzipHeader(*file, name, mtime, csize, usize, encrypted) != 0 || !encrypted) return false;
    }
    return ReadFully(*file, salt, length) == length;
}

}  // namespace qv
