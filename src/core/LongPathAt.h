#pragma once
// Reaching paths of any length on POSIX systems. The kernel refuses path arguments of PATH_MAX bytes
// or more, so a long path is cut at delimiters into pieces that fit: every piece but the last is
// opened as a directory relative to the one before, and the last piece is used with the *at calls.
// Symbolic links are followed as the kernel would follow them for the whole path.
#include <fcntl.h>

#include <string>
#include <string_view>

#include "core/UniqueFd.h"

namespace qv {

struct TPathAt {
    TUniqueFd Dir;      // not valid while the whole path fits: then Fd() is AT_FDCWD
    std::string Rest;   // the remaining path, shorter than PATH_MAX, never empty
    int Fd() const { return Dir ? Dir.Get() : AT_FDCWD; }
    const char* Name() const { return Rest.c_str(); }
};

// Fills `out` for `path`; returns 0 or errno (ENOENT for an empty path).
int ResolvePathAt(std::string_view path, TPathAt& out);

// Opens `path` with open(2) flags through ResolvePathAt; returns the descriptor or -1 with errno set.
int OpenLong(std::string_view path, int flags, mode_t mode = 0);

// The process's file-creation mask, read without changing it where the system allows.
mode_t ProcessUmask();

}  // namespace qv
