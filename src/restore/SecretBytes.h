#pragma once
// A byte string for passwords: wiped when it is cleared, replaced or destroyed, never printed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// Overwrites memory in a way the compiler may not drop.
void WipeBytes(void* data, size_t size) noexcept;

class TSecretBytes {
public:
    TSecretBytes() = default;
    explicit TSecretBytes(std::string_view bytes) : FBytes(bytes) {}
    TSecretBytes(const TSecretBytes& other) : FBytes(other.FBytes) {}
    TSecretBytes(TSecretBytes&& other) noexcept : FBytes(std::move(other.FBytes)) { other.Clear(); }
    TSecretBytes& operator=(const TSecretBytes& other) {
        if (this != &other) Assign(other.FBytes);
        return *this;
    }
    TSecretBytes& operator=(TSecretBytes&& other) noexcept {
        if (this != &other) {
            Clear();
            FBytes.swap(other.FBytes);
        }
        return *this;
    }
    ~TSecretBytes() { Clear(); }

    // Replaces the content; the old bytes are wiped first.
    void Assign(std::string_view bytes) {
        Clear();
        FBytes.reserve(bytes.size() > 15 ? bytes.size() : 15);
        FBytes.assign(bytes.data(), bytes.size());
    }
    void Clear() noexcept {
        // Wipe the whole capacity: a shorter string may have left older bytes behind.
        if (FBytes.capacity() > 0) WipeBytes(FBytes.data(), FBytes.capacity());
        FBytes.clear();
    }
    bool Empty() const noexcept { return FBytes.empty(); }
    size_t Size() const noexcept { return FBytes.size(); }
    const std::string& Bytes() const noexcept { return FBytes; }
    std::string_view View() const noexcept { return FBytes; }

private:
    std::string FBytes;
};

}  // namespace qv
