#pragma once
// The access list copy onto an open file (the pending files of the target folder).
#include <windows.h>

#include <string>

namespace qv {

// Gives the file open as `target` (with WRITE_DAC) the discretionary access list of `source`.
// 0 or the system's error number of the call that failed.
int CopyFileAclToHandle(const std::string& source, HANDLE target);

}  // namespace qv
