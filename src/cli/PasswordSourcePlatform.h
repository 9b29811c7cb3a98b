#pragma once
// The system's half of the password sources (PasswordSource.cpp): reading a file, running a command.
#include <cstddef>
#include <functional>
#include <string>

#include "restore/SecretBytes.h"

namespace qv {

// One read from a file or pipe into `buffer`: the bytes read in `n` (0 at its end); 0 or the
// system's error number.
using TReadChunk = std::function<int(char* buffer, size_t size, size_t& n)>;

// Reads the first line through `read` (at most 64 KiB of it) into `out`, then the rest up to the end,
// so a writer never waits on a full pipe. 0 or the system's error number (`out` then unchanged).
int ReadFirstLine(const TReadChunk& read, TSecretBytes& out);

// The first line of the file at `path` into `out`: 0, or the system's error number and in `opened`
// whether the file could be opened at all.
int ReadFileFirstLine(const std::string& path, TSecretBytes& out, bool& opened);

// Runs `command` through the system's shell and takes the first line of its standard output into
// `password`. False when that gives none; `why` then says why in the user's words.
bool RunPasswordCommand(const std::string& command, TSecretBytes& password, std::string& why);

}  // namespace qv
