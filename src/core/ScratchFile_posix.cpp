#include "core/ScratchFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/LongPathAt.h"

namespace qv {

std::unique_ptr<TFileStream> CreateScratchFile(int& err, const std::string& folder) {
    std::string dir = folder;
    if (dir.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        dir = tmp && *tmp ? tmp : "/tmp";
    }
    // An unnamed file first; O_EXCL keeps it from ever being linked into a folder.
    int fd = OpenLong(dir, O_TMPFILE | O_RDWR | O_EXCL, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // The file system cannot make unnamed files: a random name, removed at once.
        std::string templ = dir + "/.qvscratch-XXXXXX";
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        fd = mkostemp(buf.data(), O_CLOEXEC);
        if (fd >= 0 && unlink(buf.data()) != 0) {
            int e = errno;
            close(fd);
            errno = e;
            fd = -1;
        }
    }
    if (fd < 0) {
        err = errno;
        return nullptr;
    }
    return TFileStream::FromHandle(fd, err);
}

}  // namespace qv
