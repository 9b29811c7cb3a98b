#pragma once
// An owned POSIX file descriptor, closed when the object goes.
#include <unistd.h>

#include <cerrno>

#include <utility>

namespace qv {

class TUniqueFd {
public:
    TUniqueFd() = default;
    explicit TUniqueFd(int fd) : FFd(fd) {}
    ~TUniqueFd() { Reset(); }
    TUniqueFd(TUniqueFd&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
    TUniqueFd& operator=(TUniqueFd&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.FFd, -1));
        return *this;
    }
    TUniqueFd(const TUniqueFd&) = delete;
    TUniqueFd& operator=(const TUniqueFd&) = delete;

    int Get() const { return FFd; }
    bool Valid() const { return FFd >= 0; }
    explicit operator bool() const { return FFd >= 0; }
    int Release() { return std::exchange(FFd, -1); }
    void Reset(int fd = -1) {
        if (FFd >= 0) ::close(FFd);
        FFd = fd;
    }
    // Closes now and reports what close said (0 or errno); the descriptor is gone either way.
    int Close() {
        if (FFd < 0) return 0;
        int rc = ::close(std::exchange(FFd, -1));
        return rc == 0 ? 0 : errno;
    }

private:
    int FFd = -1;
};

}  // namespace qv
