/*
 * Resets a read file for reuse and gives its destructor a place where TPendingFile is complete.
 */
#include "transfer/SmallFileRead.h"

#include "core/TargetDir.h"

namespace qv {

TSmallFile::TSmallFile() = default;
TSmallFile::~TSmallFile() = default;

void ForgetSmallFile(TSmallFile& file) {
    file.Read = false;
    file.Pending.reset();
    file.Handle.Reset();
    file.Size = 0;
}

}  // namespace qv
