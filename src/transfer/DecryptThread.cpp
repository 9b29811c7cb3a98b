#include "transfer/DecryptThread.h"

#include "core/FileTimes.h"
#include "crypt/AesLib.h"
#include "transfer/RecordReader.h"

namespace qv {

TDecryptThread::TDecryptThread(std::string sourceName, TTargetName target, TEncryption* engine, uint32_t bufSize)
    : TCopyThread(std::move(sourceName), std::move(target), bufSize) {
    FCrypting = engine;
    if (FCrypting) FErrFlag = opDecrypt;
}

TDecryptThread::~TDecryptThread() { StopAndJoin(); }

TResultCode TDecryptThread::Execute() {
    if (!FCrypting) return TCopyThread::Execute();
    return DecryptToTarget();
}

// Decrypts block by block (not through the engine's one-call operation) so that Stop and Pause
// act between blocks; the authentication code is checked before the target is committed, so a
// damaged record never reaches the final name. For a record of more than a few blocks a second
// thread computes the authentication code while this one reads, decrypts and writes.
TResultCode TDecryptThread::DecryptToTarget() {
    TFileTimes times;
    uint16_t attr = 0;
    TResultCode code = OpenSource(times, attr);
    if (code == 0) code = CreateTarget();
    if (code != 0) return code;
    FKeepCrc = false;  // the authentication code checks the data
    TEncryption::TOverlapOff serial(*FCrypting);  // the helper for the code is the second thread
    TRecordReader record(*FCrypting, *sSource, FSourceSize,
                         Probing() ? TRecordRead::rrDirect : TRecordRead::rrMacBeside);
    if (!record.Open()) return sevError + rcDecryptFailed;
    code = CopyBlocks(record, record.DataLength(), true, acDecrypt);
    if (code == rcUserBreak) return code;
    // A failure on the target's side (a full medium, a failed write) is what it is, not a reason to
    // doubt the password; any other failure while decrypting counts as a failed decryption, as the
    // engine reports it.
    const TResultCode n = ErrorNumber(code);
    if (n == rcWriteFailed || n == rcLowDiskSpace) return code;
    if (code != 0 || !record.Verify()) return sevError + rcDecryptFailed;
    return CompleteTarget(CopyPermissions(), attr, times, CheckFutureTimes());
}

}  // namespace qv
