/*
 * OPENSSL_thread_stop acts on the calling thread alone, so each worker calls it for itself.
 */
#include "crypt/ThreadState.h"

#include <openssl/crypto.h>

namespace qv {

void ReleaseThreadCryptoState() { OPENSSL_thread_stop(); }

}  // namespace qv
