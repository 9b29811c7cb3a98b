#pragma once
// TCopyThread: the worker that restores one file, and the machinery every worker shares
// (work buffer, source and pending target, block copy and inflate loops, progress hand-off,
// pause gate, completion of the target and the result code).
//
// A target is written as a pending file in its final folder below the opened target folder,
// verified, given its times and attributes, and only then renamed over the final name. On any
// failure or Stop the pending file goes and an existing file at the final name stays untouched.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>

#include "core/Progress.h"
#include "core/ResultCodes.h"
#include "core/Stream.h"
#include "transfer/PauseGate.h"
#include "transfer/ProgressChannel.h"
#include "transfer/SourceStat.h"
#include "transfer/WorkerHost.h"

namespace qv {

class TTargetDir;
class TPendingFile;
class TEncryption;
struct TFileTimes;

// The work buffer that the restore drivers give every worker.
inline constexpr uint32_t kWorkerBufSize = 0x80000;

// What a worker does with its target.
enum class TTargetUse : int {
    tuWrite = 0,  // a restore: the file is written, verified and put in place
    tuCheck = 1,  // a verify: everything is read and checked exactly as for a restore (headers,
                  // inflate, CRC and length, authentication code), the data is discarded and
                  // nothing is created; Dir is not needed
    tuProbe = 2,  // a plan: the source is opened and its headers read, the target's place checked
                  // (see TargetObstacle) and an encrypted record's password tried; the body stops
                  // before its first data block and nothing is created (see Probe)
};

// TTargetName::SeenAttr when the caller has not looked at the final name.
inline constexpr int kTargetNotSeen = -2;

// Where a worker puts its file: the opened target folder (not owned; it outlives the worker),
// a folder below it (native delimiters, "" = the target folder itself) and the final file name.
struct TTargetName {
    TTargetDir* Dir = nullptr;
    std::string RelDir;
    std::string Name;
    TTargetUse Use = TTargetUse::tuWrite;
    // tuProbe without Dir: the target folder does not exist yet (a restore would make it first), so
    // nothing can be in the way of the file.
    bool FolderMissing = false;
    // What the caller found at the final name just before (the attribute word of the entry there,
    // -1 for none), or kTargetNotSeen; TargetObstacle then takes it instead of looking again.
    int SeenAttr = kTargetNotSeen;
};

// What stands in the way of writing `target` (tuWrite or tuProbe) before a byte is written: 0, or
// rcUnsafeName for a name that would leave its folder, rcCreateFailed for no target folder, a folder
// at the final name (EISDIR), a read-only file there that may not be replaced (`overwrite` false,
// errReadOnlyTarget), or a folder on the way that cannot be made or written (tuProbe only: the errno
// a restore would meet). With sevError; the system's cause goes to `sysError`.
TResultCode TargetObstacle(const TTargetName& target, bool overwrite, int& sysError);

class TCopyThread {
public:
    // The worker is created suspended; Start runs it.
    TCopyThread(std::string sourceName, TTargetName target, uint32_t bufSize = kWorkerBufSize);
    // Destroying a worker that still runs stops it (user break) and waits for its body to end.
    virtual ~TCopyThread();
    TCopyThread(const TCopyThread&) = delete;
    TCopyThread& operator=(const TCopyThread&) = delete;

    // Options; set before Start.
    void SetCheckTime(bool on) { FCheckTime = on; }
    bool CheckTime() const { return FCheckTime; }
    void SetCopyCreationTime(bool on) { FCopyCrTm = on; }
    bool CopyCreationTime() const { return FCopyCrTm; }
    void SetCopyPermissions(bool on) { FCopyAcl = on; }
    bool CopyPermissions() const { return FCopyAcl; }
    // Allows replacing an existing read-only file at the final name (without it that gives 0x101).
    void SetOverwrite(bool on) { FOverwrite = on; }
    bool Overwrite() const { return FOverwrite; }
    // The source's entry as the caller has just looked at it (SourceEntryOf): the body takes the
    // source's existence, times and attributes from it instead of looking again, and opens a
    // regular file without a look before the open.
    void SetSourceEntry(const TSourceEntry& entry) { FSourceEntry = entry; }
    // A plain copy whose source has been read whole already (with SetSourceEntry, what was seen
    // of it): the body writes these bytes and opens nothing. They stay the caller's and must
    // outlive the body. `written`, when given, is a pending file for the target's folder and name
    // that holds them already: the body takes it instead of making one (after the same checks of
    // the target) and completes it.
    void SetSourceData(std::span<const uint8_t> data, std::unique_ptr<TPendingFile> written = nullptr);

    // The handler runs on the owner's thread, inside ServeFor/WaitFor, one report at a time and in
    // order. The worker goes on with its next block meanwhile, but posts no further report before
    // the handler has returned: a Pause from the handler holds the next report at the gate, a Stop
    // drops it, and a Stop from the last report's handler still ends the body with a user break.
    // Every report has been handled before Done. Set before Start. The engine's own reports
    // (if an engine is used) arrive through the same handler.
    void SetOnProgress(TProgressEvent handler);

    void Start();
    // Owner, instead of Start and WaitFor: runs the body on the calling thread, for a file so small
    // that handing it to another thread would cost more than the work. Reports reach the handler
    // directly; the pause gate is not consulted (the owner is busy until the end). Returns ErrorCode.
    TResultCode RunHere();
    // Owner, for a plan (target use tuProbe): runs the body on the calling thread up to its first
    // data block and stops there; nothing is created. 0 when it got there, i.e. the restore would go
    // ahead and write the file; otherwise the code (with the operation bits) the restore would end
    // with before writing: a missing or unreadable source, a bad header, an obstacle at the target,
    // no engine or a password the record's check value refuses. Damage further into the data is not
    // seen (that is a verify's job).
    TResultCode Probe();
    bool Done() const { return FDone.load(std::memory_order_acquire); }
    // Final result with the operation bits; 0 while running and after success.
    TResultCode ErrorCode() const { return FError.load(std::memory_order_acquire); }
    // The system's error number behind a failure where the system gave one (a refused open or
    // create, a failed write, a full medium), or errReadOnlyTarget / errUnsafeName (core/TargetDir.h);
    // 0 otherwise. Valid once Done.
    int SystemError() const { return FSysError; }
    // The operation bits this worker adds to a failure (opCopy, opGunzip, opDecrypt, opZip).
    TResultCode ErrorType() const { return FErrFlag; }
    // Running CRC-32 of the data that passed the loops (a plain copy that the kernel moved has none,
    // nor has a ".enc" record: its authentication code checks the data).
    uint32_t Crc() const { return FCrc; }

    // Any thread: the running loop stops after its current block with rcUserBreak.
    virtual void CancelThread();
    // Owner: Pause closes the gate the loops pass between blocks, Continue opens it.
    void Pause() { FGate.Close(); }
    void Continue() { FGate.Open(); }
    bool Paused() const { return FGate.IsClosed(); }
    // True while the worker is held at the closed gate.
    bool HeldAtPause() const { return FGate.IsHolding(); }

    // Owner: waits up to `timeout` for a progress report or the end, running a waiting report's
    // handler on the calling thread. True when a report was served or the worker is done.
    bool ServeFor(std::chrono::milliseconds timeout);
    // Owner: serves reports until the worker is done, calling `pump` (window or terminal events)
    // at least every `slice`; returns ErrorCode.
    TResultCode WaitFor(const std::function<void()>& pump = {},
                        std::chrono::milliseconds slice = std::chrono::milliseconds(50));

protected:
    // The body; its result goes to Finish.
    virtual TResultCode Execute();
    void Finish(TResultCode code);
    virtual void ReportProgress(TFileAction action, int64_t count, bool speedLimit);

    // Shared machinery for the bodies.
    // Existence of the source, its times and attributes, open it. 0 or a code. FSourceSize then
    // gives the size of the file opened.
    TResultCode OpenSource(TFileTimes& times, uint16_t& attr);
    // Creates the pending target file; sDest then writes into it. 0 or a code.
    TResultCode CreateTarget();
    // Copies `length` bytes from `source` to sDest block by block (written behind, see
    // WriteBehind.h, or written from where they lie when the source lends them). Each block is reported as
    // (`action`, bytes so far), or (`action`, count()) when `count` is given.
    TResultCode CopyBlocks(TStream& source, int64_t length, bool speedLimit, TFileAction action = acCopy,
                           const std::function<int64_t()>& count = {});
    // Inflates raw deflate data of `inputLength` bytes at the source's position into sDest (none:
    // only count). `outputLimit` >= 0 is a hard limit of the output: more gives `overLimitCode`.
    // Each block of output is reported as (`action`, bytes so far); with `count` (a count of input)
    // a report comes each time that count has moved on by a block, and one after the last block.
    // `writeBehind`: the output is written on a helper thread (see TWriteBehind).
    TResultCode InflateBlocks(TStream& source, bool speedLimit, int64_t inputLength, int64_t outputLimit = -1,
                              TResultCode overLimitCode = sevError + rcReadFailed, TFileAction action = acUnCompress,
                              const std::function<int64_t()>& count = {}, bool writeBehind = true);
    // CopyBlocks from a source that lends its bytes in place; `first` is its first piece.
    TResultCode CopyLentBlocks(TLendingSource& lender, std::span<const uint8_t> first, TStream& source,
                               int64_t length, bool speedLimit, TFileAction action,
                               const std::function<int64_t()>& count);
    // The data of a plain copy: moved by the kernel where it can, else CopyBlocks (no CRC then).
    TResultCode CopyFileData(int64_t length);
    // Permissions (optionally), times and attributes on the pending file, then the rename over the
    // final name. Returns 0 or a completion warning; 0x101 when the rename fails.
    TResultCode CompleteTarget(bool permissions, uint16_t attr, const TFileTimes& times, bool checkFuture);
    bool CheckFutureTimes() const { return FCheckTime; }
    // Derived destructors call this first, so the body never runs into a half-destroyed object.
    void StopAndJoin();
    // Closes the source and drops the pending target (the temporary file goes).
    void ReleaseStreams();
    // Worker side, before every data block: passes the pause gate; true when the worker has been
    // cancelled, or when a probe has reached its first data block (the body then ends as cancelled).
    bool Cancelled();
    bool Probing() const { return FTarget.Use == TTargetUse::tuProbe; }
    bool UserBreak() const { return FUserBreak.load(std::memory_order_acquire); }
    // Worker side, after the last block of a loop: waits until its report has been handled; true
    // when the worker has been cancelled by then.
    bool StoppedAtLastReport();

    std::string SourceName;
    TTargetName FTarget;
    std::unique_ptr<TStream> FOwnedSource;
    TStream* sSource = nullptr;
    std::unique_ptr<TPendingFile> FPending;
    TStream* sDest = nullptr;
    std::unique_ptr<uint8_t[]> FBuffer;
    uint32_t FBufSize;
    TResultCode FErrFlag = opCopy;
    uint32_t FCrc = 0;
    bool FKeepCrc = true;  // the loops keep FCrc; off for a body that checks nothing with it
    int64_t UTotal = 0;
    TEncryption* FCrypting = nullptr;
    int FSysError = 0;  // see SystemError; set by the body before it ends
    int64_t FSourceSize = 0;  // the size of the source when OpenSource opened it

private:
    void Run();

    bool FCheckTime = true;
    bool FCopyCrTm = false;
    bool FCopyAcl = false;
    bool FOverwrite = false;
    TSourceEntry FSourceEntry;  // Present when the owner gave it
    std::span<const uint8_t> FSourceData;
    bool FHasSourceData = false;
    std::unique_ptr<TPendingFile> FWritten;
    bool FDataWritten = false;  // the pending target came with the data in it
    TResultCode WriteSourceData();
    std::atomic<bool> FUserBreak{false};
    std::atomic<bool> FDone{false};
    std::atomic<TResultCode> FError{0};
    bool FHere = false;  // the body runs on the owner's thread
    bool FProbeReached = false;  // a probe got to the first data block
    bool FReported = false;  // worker side: a report has been posted
    TPauseGate FGate;
    TProgressChannel FChannel;
    TWorkerHostLease FHost;  // the thread running the body, from Start until it has ended
};

}  // namespace qv
