#pragma once
// The iteration loop of PBKDF2-HMAC-SHA1 run over several output blocks at once. Each block is its
// own chain of dependent compressions; interleaving the chains keeps the SHA unit busy.
#include <cstdint>

#include "crypt/Pbkdf2.h"

namespace qv {

// Four chains keep the SHA unit busy (its instructions wait several cycles for their results):
// the four output blocks of an AES-256 key run at once, 1.4 times as fast as two pairs.
inline constexpr int kMaxLanes = 4;

// For each lane: `u` holds U1 as SHA-1 words on entry; on return `t` holds U1 xor ... xor Uc.
// Returns false (and does nothing) when the processor has no SHA instructions or they are switched off.
bool Pbkdf2IterateLanes(const TPasswordPads& pads, int lanes, uint32_t iterations, const uint32_t u[][5], uint32_t t[][5]);

// Switches the SHA instruction path off or back on (for tests of the portable path); returns
// whether the processor has it.
bool UseShaExtensions(bool on);

}  // namespace qv
