#include "transfer/ZipReadThread.h"

#include "core/FileTimes.h"
#include "crypt/AesLib.h"
#include "transfer/ZipFormat.h"

namespace qv {

TZipReadThread::TZipReadThread(TTargetName target, TEncryption* engine, TStream& archive, const TPkHeader& entry,
                               uint32_t timeStamp, uint16_t attr, bool speedLimit, uint32_t bufSize,
                               TProgressEvent onProgress)
    : TGUnZipThread(std::string(), std::move(target), engine, bufSize),
      FEntry(entry),
      FTimeStamp(timeStamp),
      FAttr(attr),
      FSpeedLimit(speedLimit) {
    SetOnProgress(std::move(onProgress));
    sSource = &archive;
    FErrFlag = opZip;
}

TZipReadThread::~TZipReadThread() { StopAndJoin(); }

TResultCode TZipReadThread::Execute() { return ExtractMember(); }

TResultCode TZipReadThread::ExtractMember() {
    if (FTarget.Use == TTargetUse::tuWrite && (FTarget.Dir == nullptr || FTarget.Name.empty()))
        return sevError + rcNoStream;
    TStream& archive = *sSource;
    // The member is checked before anything is created: a refused member leaves no trace.
    TZipFileInfo info;
    bool ok = false;
    try {
        ok = ReadMemberHeader(archive, FEntry, info);
    } catch (const EStreamError&) {
        ok = false;
    }
    if (!ok) return sevError + rcReadFailed;
    TResultCode code = CreateTarget();
    if (code != 0) return code;
    code = DecodeMember(info.DataOffset, info.CSize, info.USize, info.RealMethod);
    if (code != 0) return code;

    // The member's MS-DOS time (local time, the offset in force now) becomes the last-write time.
    TFileTimes times;
    TFileTime local = 0, utc = 0;
    const bool timeOk = DosTimeToLocalFileTime(FTimeStamp, local) && LocalFileTimeToUtc(local, utc);
    times.Valid = timeOk;  // an invalid one stamps the current time and reports the failure
    times.CreationTime = times.LastAccessTime = times.LastWriteTime = utc;
    code = CompleteTarget(false, FAttr, times, false);
    if (code == 0 && !timeOk) code = sevWarning + rcTimeFailed;
    return code;
}

TResultCode TZipReadThread::DecodeMember(int64_t dataStart, int64_t csize, int64_t usize, uint16_t method) {
    TStream& archive = *sSource;
    TResultCode code;
    // A member without a CRC to check (AES of the second version) keeps none while it is decoded.
    FKeepCrc = ShouldCheckCrc(FEntry);
    if (FEntry.Encrypted()) {
        if (!FCrypting) return sevError + rcDecryptFailed;
        ReportProgress(acDecrypt, -csize, FSpeedLimit);
        code = DecryptInflate(archive, csize, FSpeedLimit, usize, dataStart, method == ZipMethodDeflate);
    } else {
        ReportProgress(acUnCompress, -csize, FSpeedLimit);
        if (method == ZipMethodDeflate)
            code = InflateBlocks(archive, FSpeedLimit, csize, usize);
        else if (csize != usize)
            code = sevError + rcReadFailed;
        else
            code = CopyBlocks(archive, usize, FSpeedLimit, acCopy);
    }
    if (code != 0) return code;
    // The declared size and (where the member keeps one) the CRC must match what was written.
    if (UTotal != usize) return sevError + rcReadFailed;
    if (ShouldCheckCrc(FEntry) && FCrc != FEntry.CRC) return sevError + rcReadFailed;
    return 0;
}

}  // namespace qv
