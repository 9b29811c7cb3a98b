#pragma once
// Per-thread state that the crypto library keeps for a thread (its error queue and the like).

namespace qv {

// Frees the calling thread's crypto-library state. Long-lived threads that run crypto work call it
// when a piece of work ends: a thread that outlives the library's clean-up at exit would otherwise
// keep that state for good.
void ReleaseThreadCryptoState();

}  // namespace qv
