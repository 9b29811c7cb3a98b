#pragma once
// TZipReadThread: extracts one member of a zip archive on its own thread. The archive stream
// belongs to the TZipRead that made the thread; the thread reads it from the member's local
// header on, checks the header against the member's central entry, and writes the member to a
// pending target that gets the member's MS-DOS time and attributes before it is renamed.
#include <cstdint>

#include "transfer/GUnZipThread.h"

namespace qv {

class TZipRead;
struct TPkHeader;

class TZipReadThread : public TGUnZipThread {
public:
    // `archive` is positioned on the member's local header; `entry` is its central entry (both
    // borrowed). `engine` is the engine for the member's key strength, or null.
    // `timeStamp` (MS-DOS, local time) and `attr` are given to the target before it is committed.
    TZipReadThread(TTargetName target, TEncryption* engine, TStream& archive, const TPkHeader& entry,
                   uint32_t timeStamp, uint16_t attr, bool speedLimit, uint32_t bufSize, TProgressEvent onProgress);

    ~TZipReadThread() override;

protected:
    TResultCode Execute() override;

private:
    TResultCode ExtractMember();
    TResultCode DecodeMember(int64_t dataStart, int64_t csize, int64_t usize, uint16_t method);

    const TPkHeader& FEntry;
    uint32_t FTimeStamp;
    uint16_t FAttr;
    bool FSpeedLimit;
};

}  // namespace qv
