#pragma once
// TGUnZipThread: restores a ".gz" or ".gze" file. An encrypted body (FLG bit 0x20) is decrypted
// and inflated in one pass straight into the pending target; its authentication code is checked
// before the target appears under its final name. A plain body is checked against the trailer.
#include "transfer/CopyThread.h"
#include "transfer/GzipFile.h"

namespace qv {

class TGUnZipThread : public TCopyThread {
public:
    // `engine` may be null (an encrypted body then gives 0x310B); it is borrowed, not owned.
    TGUnZipThread(std::string sourceName, TTargetName target, TEncryption* engine,
                  uint32_t bufSize = kWorkerBufSize);

    ~TGUnZipThread() override;

protected:
    TResultCode Execute() override;
    // Decrypts the encrypted record of `recordLength` bytes at the source's position and inflates
    // its plaintext (deflate data) into the target in one pass. `outputLimit` >= 0 bounds the
    // output. 0, 0x10B (wrong password or damaged record), 0x104 (corrupt deflate data) or a loop
    // code. The whole record is always read, so a damaged record gives 0x10B before 0x104.
    // Progress reports (acDecrypt) count the source's position less `countBase`. Without `inflate`
    // the plaintext is copied as it is.
    TResultCode DecryptInflate(TStream& source, int64_t recordLength, bool speedLimit, int64_t outputLimit,
                               int64_t countBase, bool inflate = true);

private:
    TResultCode GunzipToTarget();
    // CRC32 and ISIZE (the size modulo 2^32) against what was written; a declared size must be met
    // exactly too.
    TResultCode CheckGzTrailer(TStream& source, const TGzFileInfo& info);
};

}  // namespace qv
