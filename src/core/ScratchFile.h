#pragma once
// A private scratch file: read-write, mode 0600, without a name in any folder (it disappears when
// the stream is closed), so nothing it holds can be opened by another user or left behind.
#include <memory>
#include <string>

#include "core/FileStream.h"

namespace qv {

// Creates the scratch file in `folder`, or in the temporary folder ($TMPDIR, else /tmp) when empty.
// Returns nullptr with errno in `err` on failure.
std::unique_ptr<TFileStream> CreateScratchFile(int& err, const std::string& folder = {});

}  // namespace qv
