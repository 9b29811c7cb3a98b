#include "transfer/CopyThread.h"

#include <algorithm>

#include "core/FileAttr.h"
#include "core/FileStream.h"
#include "core/FileSystem.h"
#include "core/FileTimes.h"
#include "core/SafeName.h"
#include "core/SystemError.h"
#include "core/TargetDir.h"
#include "transfer/Crc32.h"
#include "transfer/Inflate.h"
#include "transfer/KernelCopy.h"
#include "transfer/SourceStat.h"
#include "transfer/WriteBehind.h"

namespace qv {

TCopyThread::TCopyThread(std::string sourceName, TTargetName target, uint32_t bufSize)
    : SourceName(std::move(sourceName)),
      FTarget(std::move(target)),
      // Every byte of the buffer is written before it is read: no clearing.
      FBuffer(std::make_unique_for_overwrite<uint8_t[]>(std::max<uint32_t>(bufSize, 1))),
      FBufSize(std::max<uint32_t>(bufSize, 1)) {}

TCopyThread::~TCopyThread() { StopAndJoin(); }

void TCopyThread::SetSourceData(std::span<const uint8_t> data, std::unique_ptr<TPendingFile> written) {
    FSourceData = data;
    FHasSourceData = true;
    FWritten = std::move(written);
}

void TCopyThread::StopAndJoin() {
    if (!FHost) return;
    if (!Done()) CancelThread();
    FChannel.Shutdown();
    FHost.Release();
}

void TCopyThread::SetOnProgress(TProgressEvent handler) { FChannel.SetHandler(std::move(handler)); }

void TCopyThread::Start() {
    if (FHost || Done()) return;
    FHost = TWorkerHostLease::Take();
    FHost->Run([this] { Run(); });
}

TResultCode TCopyThread::Probe() {
    if (!Probing()) return sevError + rcCreateFailed;
    const TResultCode code = RunHere();
    return FProbeReached ? 0 : code;
}

TResultCode TCopyThread::RunHere() {
    if (FHost || Done()) return ErrorCode();
    FHere = true;
    FChannel.SetDirect(true);
    Run();
    return ErrorCode();
}

void TCopyThread::Run() {
    TResultCode code;
    try {
        code = Execute();
    } catch (const EStreamError&) {
        code = sevError + rcReadFailed;
    } catch (const std::bad_alloc&) {
        code = sevError + rcReadFailed;
    } catch (...) {
        code = sevError + rcReadFailed;
    }
    // A Stop asked for by the handler of the last report still in flight wins over a failure the
    // body met in the block after it, as when the worker waited for every report.
    if (FReported && !FHere) {
        FChannel.Flush();
        if (SeverityOf(code) == sevError && UserBreak()) code = rcUserBreak;
    }
    ReleaseStreams();
    Finish(code);
}

TResultCode TCopyThread::Execute() {
    TFileTimes times;
    uint16_t attr = 0;
    TResultCode code = OpenSource(times, attr);
    if (code == 0) code = CreateTarget();
    if (code != 0) return code;
    const int64_t size = FSourceSize;
    ReportProgress(acCopy, -size, true);
    code = CopyFileData(size);
    if (code != 0) return code;
    return CompleteTarget(FCopyAcl, attr, times, CheckTime());
}

void TCopyThread::Finish(TResultCode code) {
    if (code != 0) FError.store(code | FErrFlag, std::memory_order_release);
    FDone.store(true, std::memory_order_release);
    FChannel.MarkDone();
}

void TCopyThread::ReportProgress(TFileAction action, int64_t count, bool speedLimit) {
    if (!FChannel.HasHandler()) return;
    if (FReported && !FHere) {
        // The worker runs one block ahead of the handler: a Pause or Stop that the handler of the
        // previous report asked for must hold or drop this one, as if the worker had waited there.
        FChannel.Flush();
        FGate.Pass(FUserBreak);
        if (UserBreak()) return;
    }
    FReported = true;
    FChannel.Report(action, count, speedLimit);
}

bool TCopyThread::StoppedAtLastReport() {
    if (FReported && !FHere) FChannel.Flush();
    return UserBreak();
}

void TCopyThread::CancelThread() {
    FUserBreak.store(true, std::memory_order_release);
    FGate.Wake();
}

bool TCopyThread::ServeFor(std::chrono::milliseconds timeout) { return FChannel.ServeFor(timeout); }

TResultCode TCopyThread::WaitFor(const std::function<void()>& pump, std::chrono::milliseconds slice) {
    while (!Done()) {
        FChannel.ServeFor(slice);
        if (pump) pump();
    }
    FHost.Release();
    return ErrorCode();
}

bool TCopyThread::Cancelled() {
    if (Probing()) {
        FProbeReached = true;
        return true;
    }
    if (!FHere) FGate.Pass(FUserBreak);
    return UserBreak();
}

TResultCode TCopyThread::OpenSource(TFileTimes& times, uint16_t& attr) {
    // Existence, times and attributes from one look-up of the path: the owner's, or our own.
    const bool given = FSourceEntry.Present;
    if (given) {
        times = FSourceEntry.Times;
        attr = FSourceEntry.Attr;
    } else if (!StatSource(SourceName, times, attr)) {
        return sevError + rcFileNotFound;
    }
    if (FTarget.Use == TTargetUse::tuWrite && (FTarget.Dir == nullptr || FTarget.Name.empty()))
        return sevError + rcCreateFailed;
    if (given && FHasSourceData) {
        FSourceSize = static_cast<int64_t>(FSourceData.size());
        return 0;
    }
    int err = 0;
    std::unique_ptr<TFileStream> stream;
    if (given && FSourceEntry.Regular) {
        stream = TFileStream::OpenSeenFile(SourceName, err, FSourceSize);
    } else {
        stream = TFileStream::OpenRead(SourceName, err);
        if (stream) FSourceSize = stream->Size();
    }
    if (!stream) {
        FSysError = err;
        return sevError + rcOpenFailed;
    }
    FOwnedSource = std::move(stream);
    sSource = FOwnedSource.get();
    return 0;
}

TResultCode TargetObstacle(const TTargetName& target, bool overwrite, int& sysError) {
    const bool probe = target.Use == TTargetUse::tuProbe;
    if (target.Name.empty() || (target.Dir == nullptr && !(probe && target.FolderMissing))) return sevError + rcCreateFailed;
    // An existing entry at the final name: a folder cannot be replaced by a file, and a read-only
    // file only with Overwrite (as it could not be opened for writing otherwise).
    const std::string rel = target.RelDir.empty() ? target.Name : target.RelDir + "/" + target.Name;
    if (!IsNativeRelativePath(rel) || target.Name.find(PathDelim) != std::string::npos)
        return sevError + rcUnsafeName;
    if (target.Dir == nullptr) return 0;  // a probe into a folder still to be made
    const int existing = target.SeenAttr != kTargetNotSeen ? target.SeenAttr : target.Dir->GetAttr(rel);
    if (existing >= 0 && (existing & faDirectory)) {
        sysError = errIsFolder;
        return sevError + rcCreateFailed;
    }
    if (existing >= 0 && (existing & faReadOnly) && !overwrite) {
        sysError = errReadOnlyTarget;
        return sevError + rcCreateFailed;
    }
    // A restore makes the missing folders and creates the file there: what it would meet.
    if (probe) {
        if (const int err = target.Dir->CheckWritable(target.RelDir); err != 0) {
            sysError = err;
            return sevError + (err == errUnsafeName ? rcUnsafeName : rcCreateFailed);
        }
    }
    return 0;
}

TResultCode TCopyThread::CreateTarget() {
    // A verify reads and checks everything and keeps nothing: no target at all.
    if (FTarget.Use == TTargetUse::tuCheck) return 0;
    if (const TResultCode code = TargetObstacle(FTarget, FOverwrite, FSysError); code != 0) return code;
    if (Probing()) return 0;
    if (FWritten) {
        FPending = std::move(FWritten);
        sDest = &FPending->Stream();
        FDataWritten = true;
        return 0;
    }
    int err = 0;
    FPending = FTarget.Dir->CreatePending(FTarget.RelDir, FTarget.Name, err);
    if (!FPending) {
        FSysError = err;
        return sevError + (err == errUnsafeName ? rcUnsafeName : rcCreateFailed);
    }
    sDest = &FPending->Stream();
    return 0;
}

TResultCode TCopyThread::CopyBlocks(TStream& source, int64_t length, bool speedLimit, TFileAction action,
                                    const std::function<int64_t()>& count) {
    if (auto* lender = dynamic_cast<TLendingSource*>(&source); lender != nullptr) {
        const auto first = lender->Lend(static_cast<size_t>(std::min<int64_t>(FBufSize, length)));
        if (!first.empty()) return CopyLentBlocks(*lender, first, source, length, speedLimit, action, count);
    }
    TWriteBehind out(sDest, FBuffer.get(), FBufSize);
    int64_t left = length;
    TResultCode code = 0;
    do {
        if (Cancelled()) return rcUserBreak;
        uint8_t* const block = out.Buffer();
        const size_t n = static_cast<size_t>(std::min<int64_t>(FBufSize, left));
        size_t got = 0;
        try {
            got = ReadFully(source, block, n);
        } catch (const EStreamError& e) {
            FSysError = e.OsError();
            return sevError + rcReadFailed;
        }
        if (got < n) return sevError + rcReadFailed;
        UTotal += static_cast<int64_t>(got);
        ReportProgress(action, count ? count() : UTotal, speedLimit);
        if (FKeepCrc) FCrc = Crc32Update(FCrc, block, got);
        code = out.Put(got);
        left -= static_cast<int64_t>(got);
        if (left > 0 ? UserBreak() : StoppedAtLastReport()) code = rcUserBreak;
    } while (left > 0 && code == 0);
    if (code == 0) code = out.Finish();
    if (code != 0 && code != rcUserBreak) FSysError = out.OsError();
    return code;
}

// The source fills its blocks on a thread of its own (a read-ahead ring): this thread writes them
// from where they lie, so the two threads overlap without a copy through the buffer and without a
// third thread to write behind. Reports and cancel checks come per block of FBufSize, as in the
// copying loop.
TResultCode TCopyThread::CopyLentBlocks(TLendingSource& lender, std::span<const uint8_t> piece, TStream& source,
                                        int64_t length, bool speedLimit, TFileAction action,
                                        const std::function<int64_t()>& count) {
    int64_t left = length;
    do {
        if (Cancelled()) return rcUserBreak;
        const size_t n = static_cast<size_t>(std::min<int64_t>(FBufSize, left));
        size_t got = 0;
        while (got < n) {
            if (piece.empty()) piece = lender.Lend(n - got);
            if (piece.empty()) {
                // Nothing more in place: the rest of the block by copy (0 at the end of the data).
                size_t read = 0;
                try {
                    read = ReadFully(source, FBuffer.get(), n - got);
                } catch (const EStreamError& e) {
                    FSysError = e.OsError();
                    return sevError + rcReadFailed;
                }
                if (read == 0) return sevError + rcReadFailed;
                piece = {FBuffer.get(), read};
            }
            if (FKeepCrc) FCrc = Crc32Update(FCrc, piece.data(), piece.size());
            // Without a target (a verify) the bytes were only to be read and checked.
            if (sDest != nullptr) {
                if (const TResultCode code = WriteToTarget(*sDest, piece.data(), piece.size(), FSysError); code != 0)
                    return code;
            }
            got += piece.size();
            piece = {};
        }
        UTotal += static_cast<int64_t>(got);
        ReportProgress(action, count ? count() : UTotal, speedLimit);
        left -= static_cast<int64_t>(got);
        if (left > 0 ? UserBreak() : StoppedAtLastReport()) return rcUserBreak;
    } while (left > 0);
    return 0;
}

// A plain copy has nothing to check in the bytes, so the kernel moves them where it can (one copy
// inside the kernel instead of two through the buffer); one report per block as before. The kernel
// copies at the offsets given, so the streams' positions stay where they were: nothing reads or
// writes them after the data.
TResultCode TCopyThread::CopyFileData(int64_t length) {
    if (FHasSourceData) return WriteSourceData();
    auto* in = dynamic_cast<TFileStream*>(sSource);
    auto* out = dynamic_cast<TFileStream*>(sDest);
    if (in == nullptr || out == nullptr || length == 0) return CopyBlocks(*sSource, length, true, acCopy);
    const int64_t inBase = in->Position();
    const int64_t outBase = out->Position();
    int64_t done = 0;
    while (done < length) {
        if (Cancelled()) return rcUserBreak;
        const int64_t n = std::min<int64_t>(FBufSize, length - done);
        int64_t moved = 0;
        while (moved < n) {
            int err = 0;
            const int64_t r = KernelCopy(in->Handle(), inBase + done + moved, out->Handle(), outBase + done + moved,
                                         static_cast<size_t>(n - moved), err);
            if (r < 0 && err == errNotSupported && done + moved == 0) {
                return CopyBlocks(*sSource, length, true, acCopy);  // not possible here: through the buffer
            }
            if (r < 0) {
                FSysError = err;
                return sevError + (IsMediumFullError(err) ? rcLowDiskSpace : rcWriteFailed);
            }
            if (r == 0) return sevError + rcReadFailed;  // the source ended early
            moved += r;
        }
        done += n;
        UTotal = done;
        ReportProgress(acCopy, UTotal, true);
        if (done < length ? UserBreak() : StoppedAtLastReport()) return rcUserBreak;
    }
    return 0;
}

// The bytes read ahead, in one write; reported and checked for a cancel as a kernel copy of one
// block would be.
TResultCode TCopyThread::WriteSourceData() {
    if (Cancelled()) return rcUserBreak;
    if (sDest != nullptr && !FDataWritten && !FSourceData.empty()) {
        if (const TResultCode code = WriteToTarget(*sDest, FSourceData.data(), FSourceData.size(), FSysError); code != 0)
            return code;
    }
    UTotal = static_cast<int64_t>(FSourceData.size());
    ReportProgress(acCopy, UTotal, true);
    if (StoppedAtLastReport()) return rcUserBreak;
    return 0;
}

TResultCode TCopyThread::InflateBlocks(TStream& source, bool speedLimit, int64_t inputLength, int64_t outputLimit,
                                       TResultCode overLimitCode, TFileAction action,
                                       const std::function<int64_t()>& count, bool writeBehind) {
    std::unique_ptr<TInflateReader> reader;
    try {
        reader = std::make_unique<TInflateReader>(source, std::max<int64_t>(inputLength, 0));
    } catch (const std::exception&) {
        return sevError + rcReadFailed;
    }
    TWriteBehind out(sDest, FBuffer.get(), FBufSize, writeBehind);
    int64_t counter = 0;
    int64_t reported = 0;
    for (;;) {
        if (Cancelled()) return rcUserBreak;
        uint8_t* const block = out.Buffer();
        size_t got = 0;
        try {
            got = reader->Read(block, FBufSize);
        } catch (const EInflateError&) {
            return sevError + rcReadFailed;
        } catch (const EStreamError&) {
            return sevError + rcReadFailed;
        }
        if (outputLimit >= 0 && counter + static_cast<int64_t>(got) > outputLimit) return overLimitCode;
        if (FKeepCrc) FCrc = Crc32Update(FCrc, block, got);
        counter += static_cast<int64_t>(got);
        if (!count) {
            ReportProgress(action, counter, speedLimit);
        } else if (const int64_t now = count(); now - reported >= FBufSize || got < FBufSize) {
            // Counted in input: blocks of output that moved the count little would report nothing new.
            ReportProgress(action, now, speedLimit);
            reported = now;
        }
        TResultCode code = out.Put(got);
        if (code == 0) UTotal += static_cast<int64_t>(got);
        if (code == 0 && (got < FBufSize ? StoppedAtLastReport() : UserBreak())) code = rcUserBreak;
        if (code == 0 && got < FBufSize) code = out.Finish();
        if (code != 0 && code != rcUserBreak) FSysError = out.OsError();
        if (code != 0 || got < FBufSize) return code;
    }
}

TResultCode TCopyThread::CompleteTarget(bool permissions, uint16_t attr, const TFileTimes& times,
                                        bool checkFuture) {
    // The source is closed before any metadata is set.
    sSource = nullptr;
    FOwnedSource.reset();
    // A verify has checked everything and keeps nothing.
    if (FTarget.Use == TTargetUse::tuCheck) return 0;
    if (!FPending) return sevError + rcCreateFailed;
    TResultCode code = 0;
    if (permissions && FPending->CopyAclFrom(SourceName) != 0) code = sevWarning + rcAclFailed;
    if (code == 0) {
        if (FPending->SetTimes(times, checkFuture, FCopyCrTm) != 0)
            code = sevWarning + rcTimeFailed;
        else if (FPending->SetAttr(attr) != 0)
            code = sevWarning + rcAttrFailed;
    }
    sDest = nullptr;
    if (const int err = FPending->Commit(); err != 0) {
        FSysError = err;
        code = sevError + rcCreateFailed;
    }
    FPending.reset();
    return code;
}

void TCopyThread::ReleaseStreams() {
    sSource = nullptr;
    FOwnedSource.reset();
    sDest = nullptr;
    FPending.reset();
}

}  // namespace qv
