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
    TZipReadThread(TTargetName target, TEncryption* engine, TStream& archive, const TPkHeader& entry,
                   bool speedLimit, uint32_t bufSize, TProgressEvent onProgress);

protected:
    TResultCode Execute() override;

private:
    TResultCode ExtractMember();

    const TPkHeader& FEntry;
    bool FSpeedLimit;
};

}  // namespace qv
