#pragma once
// A stream that reads one encrypted record from a source and gives its plaintext block by block,
// so that decryption and inflation run in one pass without a scratch copy. The authentication
// code is checked by Verify, after the data has been read (Verify first reads any ciphertext
// that was not asked for, since the code covers all of it).
#include <cstdint>

#include "core/Stream.h"

namespace qv {

class TEncryption;

class TRecordReader final : public TStream {
public:
    // The source is positioned on the record; `recordLength` is the whole record (header, data,
    // authentication code).
    TRecordReader(TEncryption& engine, TStream& source, int64_t recordLength);

    // Reads the header; false for a wrong password or a record too short to be one.
    bool Open();
    // Bytes of plaintext the record holds.
    int64_t DataLength() const { return FDataLength; }
    // Reads the rest of the ciphertext and the authentication code; true when it matches.
    bool Verify();

    size_t Read(void* buffer, size_t n) override;
    size_t Write(const void*, size_t) override;
    int64_t Position() const override { return FLogical; }
    // Only the logical position moves: plaintext already read counts as consumed.
    void Seek(int64_t position) override { FLogical = position; }
    int64_t Size() const override { return FDataLength; }

private:
    TEncryption& FEngine;
    TStream& FSource;
    int64_t FRecordLength;
    int64_t FDataLength = 0;
    int64_t FDone = 0;     // plaintext bytes produced
    int64_t FLogical = 0;  // what the reader's consumer believes the position is
    bool FOpen = false;
};

}  // namespace qv
