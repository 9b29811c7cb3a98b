#pragma once
// Reads the next small plain files of a run on a thread of its own while the run's thread writes
// the current ones: a small file costs about as much to open and read as to create and complete,
// so the two halves run on two cores. Where the run says where a file goes, the reader also makes
// its pending target there and writes the bytes into it; the run decides, completes and commits it
// at the file's turn.
//
// The run queues the paths in the order it will take them (in batches) and takes each at its
// turn. The reader stays a bounded window ahead (files and bytes) and reuses the buffers it gets
// back. Nothing is decided from what was read ahead: the run takes a file only when it is still
// the file that was read (SmallFileUnchanged), and reads it itself as before otherwise, so a
// source that vanished, changed or could not be read is reported at its turn as it always was.
//
// Hand-offs block, never spin, and come in batches: the run is woken once several files are ready
// (or the queue is read out), the reader once half of the window is free again.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "transfer/SmallFileRead.h"
#include "transfer/WorkerHost.h"

namespace qv {

class TSmallReadAhead {
public:
    // The largest file read ahead; larger ones are read at their turn.
    static constexpr size_t kFileLimit = 64 * 1024;

    explicit TSmallReadAhead(size_t maxFiles = 128, size_t maxBytes = 4 * 1024 * 1024);
    ~TSmallReadAhead();
    TSmallReadAhead(const TSmallReadAhead&) = delete;
    TSmallReadAhead& operator=(const TSmallReadAhead&) = delete;

    // A file to read, and where a restore will put it: the folder (opened; it must outlive the
    // item, see Clear) and the name there. Without a folder only the source is read.
    struct TItem {
        std::string Path;
        const TTargetDir* Dir = nullptr;
        std::string Name;
    };
    // Run's thread: queues files, after the ones already queued.
    void Expect(std::vector<TItem> items);
    // Run's thread: the file at `path` if it is the next one queued, once it has been dealt with
    // (read whole, or not: see TSmallFile::Read). Queued files before it are dropped (the run has
    // passed over them). nullptr when `path` is not queued next: the run reads it itself.
    std::unique_ptr<TSmallFile> Take(const std::string& path);
    // Run's thread: a file taken is done with; its handle is closed and its buffer used again.
    void GiveBack(std::unique_ptr<TSmallFile> file) noexcept;
    // Drops everything queued and read (handles closed, pending targets gone); waits for the file
    // being read, so the folders of the items dropped may go once it returns.
    void Clear();
    // Run's thread: nothing queued or read keeps a target in the folder `dir` any more (its pending
    // targets go, files still to read are only read); waits for a file being made there. The
    // folder may go once it returns.
    void Release(const TTargetDir* dir);
    // Files queued and not yet taken (read or not).
    size_t Queued();

private:
    void Reader();
    // Reader's side: the pending target of a file read, made and written (see TSmallFile::Pending).
    void Prepare(TSmallFile& file);
    // Under FLock.
    bool RoomLocked() const { return FReady.size() < FMaxFiles && FReadyBytes < FMaxBytes; }
    bool RunMayGoLocked() const;
    // Drops what is queued before `path`; false (nothing dropped) when `path` is not queued at all.
    bool SkipToLocked(const std::string& path);
    void DropReadyLocked(size_t count);

    const size_t FMaxFiles;
    const size_t FMaxBytes;
    const size_t FBatch;  // files ready before a waiting run is woken, files given back before the reader is
    std::mutex FLock;
    std::condition_variable FForReader;
    std::condition_variable FForRun;
    // All under FLock.
    std::deque<TItem> FPaths;                        // queued, not begun
    std::deque<std::unique_ptr<TSmallFile>> FReady;  // dealt with, in order
    size_t FReadyBytes = 0;
    std::string FReading;                            // the path being read, while FBusy
    const TTargetDir* FReadingDir = nullptr;         // and its target's folder
    bool FBusy = false;
    bool FDiscardReading = false;                    // the file being read goes straight back
    std::vector<std::unique_ptr<TSmallFile>> FGiven; // back from the run: the reader closes them
    std::vector<std::unique_ptr<TSmallFile>> FFree;  // closed, buffers to reuse
    bool FReaderWaits = false;
    bool FRunWaits = false;
    bool FClearWaits = false;
    bool FStop = false;
    // Reader's side: the file system gave a pending file a name, so none is made ahead any more
    // (a named one would show in the folder until it is committed or dropped).
    bool FNoUnnamed = false;
    // Run's side.
    bool FStarted = false;
    bool FNoThread = false;  // no thread could be had: nothing is read ahead
    TWorkerHostLease FHost;
};

}  // namespace qv
