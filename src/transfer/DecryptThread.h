#pragma once
// TDecryptThread: restores a ".enc" file (one encrypted record whose plaintext is the file).
// Decryption runs block by block, so Stop and Pause act between blocks as for every other worker;
// the authentication code is checked before the target appears under its final name.
#include "transfer/CopyThread.h"

namespace qv {

class TDecryptThread : public TCopyThread {
public:
    // `engine` is borrowed (the owner's, used by one worker at a time); without one the file is
    // copied unchanged and ErrorType stays opCopy.
    TDecryptThread(std::string sourceName, TTargetName target, TEncryption* engine,
                   uint32_t bufSize = kWorkerBufSize);

    ~TDecryptThread() override;

protected:
    TResultCode Execute() override;

private:
    TResultCode DecryptToTarget();
};

}  // namespace qv
