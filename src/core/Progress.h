#pragma once
// What a progress report is about, and the handler that receives it.
#include <cstdint>
#include <functional>

namespace qv {

enum TFileAction : int {
    acNone,
    acCopy,
    acCompress,
    acUnCompress,
    acEncrypt,
    acDecrypt,
    acVerify,
    acAddVerify,
    acFtpWrite,
    acFtpRead,
    acScan
};

// A negative count announces the total of the step that follows (its absolute value);
// a non-negative one is the bytes done so far in that step. The flag is handed through unchanged.
using TProgressEvent = std::function<void(TFileAction action, int64_t count, bool speedLimit)>;

}  // namespace qv
