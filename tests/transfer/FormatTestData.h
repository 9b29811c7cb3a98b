#pragma once
// Test data for the format readers, made by real peers (Python's zlib, gzip, zip tools) at test time.
#include <cstdint>
#include <string>
#include <vector>

#include "support/PeerRuns.h"
#include "support/TestSupport.h"

namespace qvtest {

using Bytes = std::vector<uint8_t>;

// Raw deflate data (no wrapper) of `data` at `level` (0 gives stored blocks), made by Python's zlib.
Bytes PyDeflate(const Bytes& data, int level);

// Little-endian pieces for hand-built headers.
void Put16(Bytes& out, uint32_t v);
void Put32(Bytes& out, uint32_t v);
void Put64(Bytes& out, uint64_t v);
void PutText(Bytes& out, const std::string& text);
uint32_t Get32(const Bytes& in, size_t at);

// Runs a peer's shell command in `dir` (PeerRun); fails the current test (and returns false) when it does not succeed.
bool RunIn(const std::string& dir, const std::string& command);

// One row of the manifest of scripts/make-hostile-inputs.py: the file, the member ("-" for none,
// as stored, with "\0" turned into a NUL byte), the code it must end with, where it stops, and why.
struct THostileCase {
    std::string File, Member, Stage, What;
    uint32_t Code = 0;
};
// Runs the generator into `dir` and reads its manifest (throws when the generator fails).
std::vector<THostileCase> MakeHostileInputs(const std::string& dir);

}  // namespace qvtest
