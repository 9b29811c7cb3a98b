#include "transfer/SmallFileRead.h"

namespace qv {

// Not read ahead here: every file is read at its turn.
bool ReadSmallFile(TSmallFile& file, size_t) {
    ForgetSmallFile(file);
    return false;
}

bool SmallFileUnchanged(const TSmallFile&) { return false; }

}  // namespace qv
