#pragma once
// Inflate and CRC-32 come from one of two libraries: ISA-L (fast, the default where it was built in)
// or zlib (portable). Both sit behind the same small interface and pass the same tests.
#include <vector>

namespace qv {

enum class TCodecBackend { Isal, Zlib };

// ISA-L when the build has it, zlib otherwise.
TCodecBackend DefaultCodecBackend();
bool CodecBackendAvailable(TCodecBackend backend);
// Every back end this build can use, the default first.
std::vector<TCodecBackend> AvailableCodecBackends();
const char* CodecBackendName(TCodecBackend backend);

}  // namespace qv
