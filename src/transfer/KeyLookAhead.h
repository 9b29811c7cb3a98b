#pragma once
// Derives the keys of the next encrypted files or members of a run on a helper thread while the
// current one is restored: key derivation is most of the cost of a small encrypted file, and the
// run's own thread has the file work to do. The helper reads each record's salt the way the worker
// will (a ".enc" file starts with it, a ".gze" body follows the gzip header, an encrypted member's
// data follows its local header) and puts the keys into the engine's key cache (crypt/KeyCache.h),
// where the worker's engine finds them. A salt read wrongly or a file that changed only means a
// key nobody takes: the cache is keyed by salt, so no record ever gets a wrong key.
//
// The run's thread queues items in the run's order, a few ahead of the one it restores (the helper
// runs through the queue as fast as it can). Clear and destruction drop what has not begun and wait
// for the items in progress.
//
// A reader that finds the helper deriving the very key it needs does not sleep: through the cache's
// help it takes the next item nobody has begun off the queue and derives that key itself, then looks
// again. Both cores derive, and no item is derived by both threads.
//
// With a window of n, the caller queues no item more than n ahead of the one it restores, so only
// the last n queued can still be ahead of it: older ones are dropped unread, and one that falls
// behind while its salt is read is not derived. A helper that lost its core for a while would
// otherwise derive keys the run has already derived itself, and pushed out of the cache.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "transfer/WorkerHost.h"
#include "transfer/ZipFormat.h"

namespace qv {

class TKeyCache;
class TStream;

class TKeyLookAhead {
public:
    // `window`: how far ahead of the one restored the caller queues at most (0: no limit).
    explicit TKeyLookAhead(size_t window = 0) : FWindow(window) {}
    ~TKeyLookAhead();
    TKeyLookAhead(const TKeyLookAhead&) = delete;
    TKeyLookAhead& operator=(const TKeyLookAhead&) = delete;

    // A backup file whose record the engine of `keys` will read: a ".enc" file (`gzip` false) or a
    // gzip file (`gzip` true; nothing is derived unless its header marks an encrypted body).
    void ExpectFile(const std::string& path, bool gzip, std::shared_ptr<TKeyCache> keys);
    // An encrypted member of an archive (its central entry), for the engine of `keys`.
    void ExpectMember(const std::string& archive, const TPkHeader& entry, std::shared_ptr<TKeyCache> keys);
    // Drops the items not begun; waits for the one in progress.
    void Clear();
    // Waits until every item queued has been dealt with.
    void Drain();
    // Items queued and not yet begun.
    size_t Waiting() const;

private:
    struct TItem {
        std::string Path;  // the backup file, or the archive
        bool Gzip = false;
        bool Member = false;
        TPkHeader Entry;
        std::shared_ptr<TKeyCache> Keys;
        uint64_t Number = 0;  // its place in the order of queueing
    };
    void Add(TItem item);
    void Helper();
    // A reader's help (see TKeyCache::SetHelp): one queued item derived on its thread.
    bool HelpOnce();
    // `archive`/`archiveName`: the calling thread's own handle on the last archive it read.
    void Derive(const TItem& item, std::unique_ptr<TStream>& archive, std::string& archiveName);
    bool ReadSalt(const TItem& item, uint8_t* salt, size_t length, std::unique_ptr<TStream>& archive,
                  std::string& archiveName);
    // The run has gone past it: more than the window was queued after it.
    bool Passed(const TItem& item) const;

    mutable std::mutex FLock;
    std::condition_variable FChanged;
    const size_t FWindow;
    std::deque<TItem> FQueue;  // under FLock
    uint64_t FQueued = 0;      // items queued so far (under FLock)
    int FBusy = 0;             // items being worked on (under FLock)
    bool FStop = false;        // under FLock
    bool FStarted = false;     // a helper runs (caller's side)
    std::vector<std::weak_ptr<TKeyCache>> FHelped;  // caches given our help (caller's side)
    TWorkerHostLease FHost;
    // The helper's own handle on the last archive it read (the worker reads through another).
    std::string FArchiveName;
    std::unique_ptr<TStream> FArchive;
};

}  // namespace qv
