#include "crypt/ThreadState.h"

namespace qv {

// CNG keeps no state per thread.
void ReleaseThreadCryptoState() {}

}  // namespace qv
