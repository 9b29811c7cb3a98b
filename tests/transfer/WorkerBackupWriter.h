#pragma once
// Writes backup files the way the backup program does, for the worker tests and the benchmarks:
// ".gz" and ".gze" (gzip member; FLG 0x20 marks an encrypted body; a first extra subfield with
// id 1 carries the body length and the uncompressed size) and ".enc" (one encrypted record).
#include <cstdint>
#include <string>

namespace qv {
class TEncryption;
}

namespace qvtest {

struct TGzWriteOptions {
    qv::TEncryption* Engine = nullptr;  // set: the body is an encrypted record (".gze")
    bool SizeField = true;              // write the size subfield
    int Level = 6;                      // deflate level
    std::string Name;                   // FNAME, none when empty
};

// Streams `source` into `dest`; false when a file cannot be read or written.
bool WriteGzBackup(const std::string& source, const std::string& dest, const TGzWriteOptions& options);
bool WriteEncBackup(const std::string& source, const std::string& dest, qv::TEncryption& engine);

}  // namespace qvtest
