#pragma once
// Test helper: a chain of folders whose full path is longer than the kernel's PATH_MAX.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace qvtest {

// Creates base/ddd.../ddd... (each name 200 bytes) until the path exceeds minLength bytes,
// walking with mkdirat/openat so the kernel never sees the whole path. Returns the full path.
inline std::string MakeDeepFolders(const std::string& base, size_t minLength, char letter = 'd') {
    std::string path = base;
    const std::string name(200, letter);
    int dir = open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) throw std::runtime_error("open base");
    while (path.size() <= minLength) {
        if (mkdirat(dir, name.c_str(), 0755) != 0 && errno != EEXIST) throw std::runtime_error("mkdirat");
        int next = openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        close(dir);
        if (next < 0) throw std::runtime_error("openat");
        dir = next;
        path += "/" + name;
    }
    close(dir);
    return path;
}

}  // namespace qvtest
