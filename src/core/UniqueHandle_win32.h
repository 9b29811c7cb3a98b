#pragma once
// An owned Windows handle of a file or folder, closed when the object goes.
#include <windows.h>

#include <utility>

namespace qv {

class TUniqueHandle {
public:
    TUniqueHandle() = default;
    explicit TUniqueHandle(HANDLE h) : FHandle(h) {}
    ~TUniqueHandle() { Reset(); }
    TUniqueHandle(TUniqueHandle&& other) noexcept : FHandle(std::exchange(other.FHandle, INVALID_HANDLE_VALUE)) {}
    TUniqueHandle& operator=(TUniqueHandle&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.FHandle, INVALID_HANDLE_VALUE));
        return *this;
    }
    TUniqueHandle(const TUniqueHandle&) = delete;
    TUniqueHandle& operator=(const TUniqueHandle&) = delete;

    HANDLE Get() const { return FHandle; }
    bool Valid() const { return FHandle != INVALID_HANDLE_VALUE && FHandle != nullptr; }
    explicit operator bool() const { return Valid(); }
    HANDLE Release() { return std::exchange(FHandle, INVALID_HANDLE_VALUE); }
    void Reset(HANDLE h = INVALID_HANDLE_VALUE) {
        if (Valid()) CloseHandle(FHandle);
        FHandle = h;
    }
    // Closes now and reports the system's error number (0 when it closed).
    int Close() {
        if (!Valid()) return 0;
        const BOOL ok = CloseHandle(std::exchange(FHandle, INVALID_HANDLE_VALUE));
        return ok ? 0 : static_cast<int>(GetLastError());
    }

private:
    HANDLE FHandle = INVALID_HANDLE_VALUE;
};

}  // namespace qv
