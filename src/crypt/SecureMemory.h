#pragma once
// Wiping secrets and comparing authentication codes by the system's own means (the crypto library
// on Linux, the Windows calls on Windows), so that no compiler drops a wipe or times a comparison.
#include <cstddef>

namespace qv {

// Overwrites `size` bytes with zeros.
void SecureWipe(void* data, size_t size) noexcept;

// True when the two ranges hold the same bytes; takes as long whichever byte differs.
bool EqualInConstantTime(const void* a, const void* b, size_t size) noexcept;

}  // namespace qv
