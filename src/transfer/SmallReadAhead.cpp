/*
 * Moves each queued item through a cycle shared by the run's thread and one reader thread. Expect
 * appends to FPaths; Reader takes the front, reads it with the lock released and puts the result
 * in FReady; Take hands it to the run; GiveBack returns it through FGiven, and Reader closes it
 * and keeps its buffer in FFree. FLock guards these lists, while reading and writing files happen
 * outside it. Files that are passed over join the same cycle at FGiven.
 */
#include "transfer/SmallReadAhead.h"

#include <algorithm>
#include <exception>

#include "core/TargetDir.h"
#include "transfer/WriteBehind.h"

namespace qv {

// The byte window holds at least one file of the largest size. The batch is an eighth of the file
// window, kept within 1 to 4: 128 files give 4, 16 give 2, and the minimum of 2 gives 1.
TSmallReadAhead::TSmallReadAhead(size_t maxFiles, size_t maxBytes)
    : FMaxFiles(std::max<size_t>(maxFiles, 2)),
      FMaxBytes(std::max<size_t>(maxBytes, kFileLimit)),
      FBatch(std::clamp<size_t>(FMaxFiles / 8, 1, 4)) {}

TSmallReadAhead::~TSmallReadAhead() {
    {
        // Set under the lock, so that a thread between testing its condition and going to sleep
        // cannot miss it.
        std::lock_guard lock(FLock);
        FStop = true;
    }
    FForReader.notify_all();
    FForRun.notify_all();
    FHost.Release();
}

void TSmallReadAhead::Expect(std::vector<TItem> items) {
    if (items.empty() || FNoThread) return;
    bool wake = false;
    {
        std::lock_guard lock(FLock);
        for (auto& i : items) FPaths.push_back(std::move(i));
        // With a full window the reader is left asleep; Take wakes it when enough has been taken.
        wake = FReaderWaits && RoomLocked();
    }
    if (wake) FForReader.notify_one();
    if (FStarted) return;
    try {
        FHost = TWorkerHostLease::Take();
        FHost->Run([this] { Reader(); });
        FStarted = true;
    } catch (const std::exception&) {
        // No thread to be had: every file is read at its turn.
        FNoThread = true;
        std::lock_guard lock(FLock);
        FPaths.clear();
    }
}

// Says whether a waiting Take may continue. With a batch of 4, three ready files are not enough
// while more are queued and the window has room; they are once the queue is empty. A full window
// must also let the run go, because the reader does not start another file until something is
// taken.
bool TSmallReadAhead::RunMayGoLocked() const {
    if (FStop) return true;
    if (FReady.empty()) return !FBusy && FPaths.empty();  // nothing more comes
    // A batch, or all there is, or all the window holds.
    return FReady.size() >= FBatch || FPaths.empty() || !RoomLocked();
}

void TSmallReadAhead::DropReadyLocked(size_t count) {
    for (size_t i = 0; i < count && !FReady.empty(); ++i) {
        // Size is 0 for a file that could not be read, so the byte count stays balanced for those
        // too.
        FReadyBytes -= FReady.front()->Size;
        FGiven.push_back(std::move(FReady.front()));
        FReady.pop_front();
    }
}

// Looks for the path in the order the files travel: ready, being read, queued. Example: A and B
// are ready, C is being read, D and E are queued. Asking for E moves A and B to FGiven, marks C to
// be discarded and erases D, which leaves E at the front of the queue.
bool TSmallReadAhead::SkipToLocked(const std::string& path) {
    if (!FReady.empty() && FReady.front()->Path == path) return true;
    if (FReady.empty() && FBusy && FReading == path) return true;
    if (FReady.empty() && !FBusy && !FPaths.empty() && FPaths.front().Path == path) return true;
    // Not next: the run passed over files queued before it, or never queued it.
    const auto ready = std::find_if(FReady.begin(), FReady.end(), [&](const auto& f) { return f->Path == path; });
    if (ready != FReady.end()) {
        DropReadyLocked(static_cast<size_t>(ready - FReady.begin()));
        return true;
    }
    const bool reading = FBusy && FReading == path;
    const auto queued = reading ? FPaths.end()
                                : std::find_if(FPaths.begin(), FPaths.end(), [&](const TItem& i) { return i.Path == path; });
    if (!reading && queued == FPaths.end()) return false;
    DropReadyLocked(FReady.size());
    if (!reading) {
        FDiscardReading = FBusy;
        FPaths.erase(FPaths.begin(), queued);
    }
    return true;
}

std::unique_ptr<TSmallFile> TSmallReadAhead::Take(const std::string& path) {
    std::unique_lock lock(FLock);
    if (!SkipToLocked(path)) return nullptr;
    if (FReady.empty()) {
        FRunWaits = true;
        // SkipToLocked may just have emptied the window without waking the reader, and the run
        // would then wait for a sleeping thread.
        if (FReaderWaits && RoomLocked()) FForReader.notify_one();
        FForRun.wait(lock, [this] { return RunMayGoLocked(); });
        FRunWaits = false;
        // If memory ran out for an item, the reader adds nothing to FReady for it. The front may
        // then be a later file, which stays there for its own turn.
        if (FReady.empty() || FReady.front()->Path != path) return nullptr;
    }
    std::unique_ptr<TSmallFile> file = std::move(FReady.front());
    FReady.pop_front();
    FReadyBytes -= file->Size;
    // The reader starts again once half of the window is free: one wake-up per half window.
    if (FReaderWaits && !FPaths.empty() && FReady.size() <= FMaxFiles / 2 && FReadyBytes <= FMaxBytes / 2)
        FForReader.notify_one();
    return file;
}

void TSmallReadAhead::GiveBack(std::unique_ptr<TSmallFile> file) noexcept {
    if (!file) return;
    std::lock_guard lock(FLock);
    try {
        FGiven.push_back(std::move(file));
    } catch (const std::exception&) {
        return;  // no room to keep it: it closes here
    }
    // Below a full batch, a returned file keeps its handle open until the reader next wakes for
    // some other reason.
    if (FReaderWaits && FGiven.size() >= FBatch) FForReader.notify_one();
}

void TSmallReadAhead::Clear() {
    std::vector<std::unique_ptr<TSmallFile>> dropped;
    {
        std::unique_lock lock(FLock);
        FPaths.clear();
        // The file being read is in neither list, so it is marked here and Reader discards it when
        // it is done.
        FDiscardReading = FBusy;
        DropReadyLocked(FReady.size());
        dropped.swap(FGiven);
        FClearWaits = true;
        FForRun.wait(lock, [this] { return !FBusy; });
        FClearWaits = false;
    }
    // Their handles close here; the buffers are not kept.
    dropped.clear();
}

void TSmallReadAhead::Release(const TTargetDir* dir) {
    if (dir == nullptr) return;
    std::vector<std::unique_ptr<TPendingFile>> dropped;
    {
        std::unique_lock lock(FLock);
        FClearWaits = true;
        // The wait comes before the sweep: a file just finished for this folder is then already in
        // FReady and is found there. The lock is held from the end of the wait through the sweep,
        // so the reader cannot begin another item for the folder in between.
        FForRun.wait(lock, [&] { return !FBusy || FReadingDir != dir; });
        FClearWaits = false;
        for (TItem& i : FPaths)
            if (i.Dir == dir) i.Dir = nullptr;
        auto drop = [&](TSmallFile& f) {
            if (f.Dir != dir) return;
            f.Dir = nullptr;
            // Moved out so that the targets close after the lock is released.
            if (f.Pending) dropped.push_back(std::move(f.Pending));
        };
        for (auto& f : FReady) drop(*f);
        for (auto& f : FGiven) drop(*f);
    }
    // Unnamed: they close without a trace.
    dropped.clear();
}

size_t TSmallReadAhead::Queued() {
    std::lock_guard lock(FLock);
    return FPaths.size() + FReady.size() + (FBusy && !FDiscardReading ? 1 : 0);
}

// Runs without the lock. The folder stays usable meanwhile because Release and Clear wait while
// FBusy covers this item.
void TSmallReadAhead::Prepare(TSmallFile& file) {
    int err = 0;
    std::unique_ptr<TPendingFile> pending = file.Dir->CreatePending(std::string_view(), file.Name, err);
    // Anything in the way (no room, no right, an odd name) is met again at the file's turn and
    // reported then, as for any file.
    if (!pending) return;
    if (!pending->TempName().empty()) {
        FNoUnnamed = true;
        return;
    }
    const auto data = file.Data();
    // An empty file skips the write and still keeps its target. After a failed write the target is
    // dropped on return and file.Pending stays null.
    if (!data.empty() && WriteToTarget(pending->Stream(), data.data(), data.size(), err) != 0) return;
    file.Pending = std::move(pending);
}

void TSmallReadAhead::Reader() {
    std::unique_lock lock(FLock);
    std::vector<std::unique_ptr<TSmallFile>> given;
    for (;;) {
        FReaderWaits = true;
        FForReader.wait(lock, [this] { return FStop || FGiven.size() >= FBatch || (!FPaths.empty() && RoomLocked()); });
        FReaderWaits = false;
        if (FStop) break;
        // Returned files go first, which closes old handles before new ones are opened and refills
        // FFree. The lock was released meanwhile, so the loop then tests its condition afresh.
        if (!FGiven.empty()) {
            // Handles closed in a batch here, not on the run's thread.
            given.swap(FGiven);
            lock.unlock();
            for (auto& f : given) ForgetSmallFile(*f);
            lock.lock();
            for (auto& f : given) FFree.push_back(std::move(f));
            given.clear();
            continue;
        }
        std::unique_ptr<TSmallFile> file;
        if (!FFree.empty()) {
            file = std::move(FFree.back());
            FFree.pop_back();
        }
        // FGiven is empty here, so the wait ended because a path is queued and there is room.
        // Taking the path and setting FBusy under one lock means that SkipToLocked finds it either
        // in the queue or as FReading.
        TItem item = std::move(FPaths.front());
        FPaths.pop_front();
        FReading = item.Path;
        FReadingDir = item.Dir;
        FBusy = true;
        FDiscardReading = false;
        lock.unlock();
        try {
            if (!file) file = std::make_unique<TSmallFile>();
            file->Path = std::move(item.Path);
            file->Dir = item.Dir;
            file->Name = std::move(item.Name);
            // A file that could not be read still goes to FReady with Read false, so the Take
            // waiting for it gets an answer.
            if (ReadSmallFile(*file, kFileLimit) && file->Dir != nullptr && !FNoUnnamed) Prepare(*file);
        } catch (const std::exception&) {
            // No memory for it: the run reads it at its turn.
            if (file) ForgetSmallFile(*file);
        }
        lock.lock();
        FBusy = false;
        FReading.clear();
        FReadingDir = nullptr;
        if (file && (FDiscardReading || FStop)) {
            ForgetSmallFile(*file);
            FFree.push_back(std::move(file));
        } else if (file) {
            // Room was tested before the read, so the total may pass FMaxBytes by less than one
            // file.
            FReadyBytes += file->Size;
            FReady.push_back(std::move(file));
        }
        FDiscardReading = false;
        if ((FRunWaits && RunMayGoLocked()) || FClearWaits) FForRun.notify_one();
    }
    // Whatever is left closes with the object.
    FReady.clear();
    FGiven.clear();
    FFree.clear();
}

}  // namespace qv
