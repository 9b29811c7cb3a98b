#pragma once
// The byte stream shared by the encryption engine, the workers and the archive reader.
// Read and Write move up to n bytes and say how many moved; an operating-system failure
// raises EStreamError (the callers turn it into their result codes).
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv {

class EStreamError : public std::runtime_error {
public:
    EStreamError(const std::string& what, int osError) : std::runtime_error(what), FOsError(osError) {}
    int OsError() const { return FOsError; }

private:
    int FOsError;
};

class TStream {
public:
    virtual ~TStream() = default;
    // Reads up to n bytes; returns how many were read, 0 only at the end of the data.
    virtual size_t Read(void* buffer, size_t n) = 0;
    // Writes n bytes; returns how many the stream took (fewer means the medium is full).
    virtual size_t Write(const void* buffer, size_t n) = 0;
    virtual int64_t Position() const = 0;
    virtual void Seek(int64_t position) = 0;
    virtual int64_t Size() const = 0;
};

// A source that can hand out its next bytes where they lie instead of copying them. The bytes
// count as read; they stay valid until the source's next call. An empty answer means "copy
// instead" (Read then still works).
class TLendingSource {
public:
    virtual std::span<const uint8_t> Lend(size_t most) = 0;

protected:
    ~TLendingSource() = default;
};

// Reads until n bytes arrived or the stream has no more; a stream may hand out less than asked.
size_t ReadFully(TStream& source, void* buffer, size_t n);

// A growable stream in memory.
class TMemoryStream final : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> data) : FData(std::move(data)) {}
    size_t Read(void* buffer, size_t n) override;
    size_t Write(const void* buffer, size_t n) override;
    int64_t Position() const override { return static_cast<int64_t>(FPos); }
    void Seek(int64_t position) override;
    int64_t Size() const override { return static_cast<int64_t>(FData.size()); }
    const std::vector<uint8_t>& Data() const { return FData; }
    std::vector<uint8_t>& Data() { return FData; }
    void Clear() { FData.clear(); FPos = 0; }

private:
    std::vector<uint8_t> FData;
    size_t FPos = 0;
};

// A read-only view over bytes that someone else owns.
class TSpanStream final : public TStream, public TLendingSource {
public:
    TSpanStream(const void* data, size_t size) : FData(static_cast<const uint8_t*>(data)), FSize(size) {}
    size_t Read(void* buffer, size_t n) override;
    std::span<const uint8_t> Lend(size_t most) override;
    size_t Write(const void*, size_t) override { throw EStreamError("read-only stream", 0); }
    int64_t Position() const override { return static_cast<int64_t>(FPos); }
    void Seek(int64_t position) override;
    int64_t Size() const override { return static_cast<int64_t>(FSize); }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

}  // namespace qv
