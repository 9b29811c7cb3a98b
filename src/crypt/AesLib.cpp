/*
 * Runs records through one crypt context under a password prepared once. The constructor computes
 * the pad states and the key cache; a header step then combines them with the record's salt to set
 * up FCryptCtx, the block calls advance it, and the trailer step finishes it. So the order is
 * header, blocks in sequence, trailer. EncryptStream and DecryptStream follow that order through
 * the shared work buffer. Writing derives its keys in place, while reading takes them from the
 * cache.
 */
#include "crypt/AesLib.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "crypt/SecureMemory.h"

namespace qv {
namespace {

// A destination that takes fewer bytes than given (a full medium) fails the record.
bool WriteAll(TStream& dest, const uint8_t* buffer, size_t n) {
    // The zero case succeeds without touching the stream; EncryptStream relies on it for the empty
    // last read.
    return n == 0 || dest.Write(buffer, n) == n;
}

}  // namespace

int ChooseKeyMode(int mode, size_t passwordLength) {
    if (mode >= 1 && mode <= 3) return mode;
    // A mode of 0 with a 40-byte password gives 2; a 200-byte password counts as 128 and gives 3.
    const size_t n = std::min(passwordLength, kMaxPasswordBytes);
    if (n < 32) return 1;
    if (n < 48) return 2;
    return 3;
}

// CBuffer is sized from CBufSize, so CBufSize must stay declared before it in the class. The key
// cache is made last because it needs the finished pads.
TCrypt::TCrypt(std::string_view password, int mode, uint32_t bufSize)
    : FMode(ChooseKeyMode(mode, password.size())),
      CBufSize(std::max<uint32_t>(bufSize, 1)),
      CBuffer(std::make_unique<uint8_t[]>(CBufSize)) {
    FPwd.assign(password.substr(0, kMaxPasswordBytes));
    PreparePasswordPads(reinterpret_cast<const uint8_t*>(FPwd.data()), FPwd.size(), FPads);
    FKeys = std::make_shared<TKeyCache>(FPads, FMode);
}

TCrypt::~TCrypt() {
    // Releasing the pointer would not be enough, since another holder can keep the cache and its
    // keys alive.
    FKeys->Clear();
    SecureWipe(FPwd.data(), FPwd.size());
    ClearPasswordPads(FPads);
    // The work buffer held plain data.
    SecureWipe(CBuffer.get(), CBufSize);
}

// hardware_concurrency may return 0 when the count is unknown, which leaves the overlap off.
TEncryption::TEncryption(std::string_view password, int mode, uint32_t bufSize)
    : TCrypt(password, mode, bufSize), FOverlap(std::thread::hardware_concurrency() >= 4) {}

TEncryption::~TEncryption() { PrngClear(FPrngCtx); }

void TEncryption::DoProgress(TFileAction action, bool speedLimit, int64_t count) {
    if (FOnProgress) FOnProgress(action, count, speedLimit);
}

void TEncryption::EncryptBlock(uint8_t* buffer, uint32_t length) {
    // A false from the pipeline sends the same block down the single-threaded path, so this relies
    // on a refused block leaving buffer and context unchanged.
    if (FOverlap && length >= TMacPipeline::kMinLength && FPipeline.Encrypt(buffer, length, FCryptCtx)) return;
    EncryptData(buffer, length, FCryptCtx);
}

void TEncryption::DecryptBlock(uint8_t* buffer, uint32_t length) {
    if (FOverlap && length >= TMacPipeline::kMinLength && FPipeline.Decrypt(buffer, length, FCryptCtx)) return;
    DecryptData(buffer, length, FCryptCtx);
}

void TEncryption::AuthenticateBlock(const uint8_t* buffer, size_t length) { AuthenticateData(buffer, length, FCryptCtx); }

void TEncryption::KeystreamBlock(uint8_t* buffer, size_t length) { ApplyKeystream(buffer, length, FCryptCtx); }

void TEncryption::KeystreamBlock(const uint8_t* in, uint8_t* out, size_t length) {
    ApplyKeystream(in, out, length, FCryptCtx);
}

bool TEncryption::WriteHeader(TStream& dest) {
    try {
        const int saltLength = SaltLength(FMode);
        uint8_t salt[kMaxSaltLength];
        uint8_t pwdVer[kPwdVerLength];
        // The pool is filled when the first salt is needed: an engine that only reads (one per
        // encrypted zip archive of a restore, say) never asks the system for entropy.
        if (!FPrngReady) {
            PrngInit(GatherEntropy, FPrngCtx);
            // Set only after PrngInit returns, so a throw leaves the pool to be filled by the next
            // header.
            FPrngReady = true;
        }
        // A fresh salt per record gives records under the same password different keys.
        PrngRandom(salt, static_cast<uint32_t>(saltLength), FPrngCtx);
        if (InitCryptContext(FMode, FPads, static_cast<uint32_t>(FPwd.size()), salt, pwdVer, FCryptCtx) != 0)
            return false;
        return WriteAll(dest, salt, static_cast<size_t>(saltLength)) && WriteAll(dest, pwdVer, kPwdVerLength);
    } catch (const std::exception&) {
        return false;
    }
}

bool TEncryption::WriteTrailer(TStream& dest) {
    try {
        uint8_t mac[32] = {};
        if (FinishMac(mac, FCryptCtx) != kMacLength) return false;
        return WriteAll(dest, mac, kMacLength);
    } catch (const std::exception&) {
        return false;
    }
}

bool TEncryption::EncryptStream(TStream& source, TStream& dest, bool speedLimit) {
    if (!WriteHeader(dest)) return false;
    try {
        int64_t total = 0;
        size_t n;
        do {
            n = ReadFully(source, CBuffer.get(), CBufSize);
            total += static_cast<int64_t>(n);
            // The total already includes this block, which is not yet encrypted or written.
            DoProgress(acEncrypt, speedLimit, total);
            EncryptBlock(CBuffer.get(), static_cast<uint32_t>(n));
            // Only a short read ends the loop. With a 4096-byte buffer, a source of 8192 bytes
            // takes three passes, the last with 0 bytes; an empty source yields just header and
            // trailer.
            if (!WriteAll(dest, CBuffer.get(), n)) return false;
        } while (n == CBufSize);
    } catch (const std::exception&) {
        return false;
    }
    return WriteTrailer(dest);
}

bool TEncryption::ReadHeader(TStream& source) {
    try {
        const int saltLength = SaltLength(FMode);
        uint8_t header[kMaxSaltLength + kPwdVerLength];
        const size_t headerLength = static_cast<size_t>(saltLength + kPwdVerLength);
        if (ReadFully(source, header, headerLength) != headerLength) return false;
        uint8_t expected[kPwdVerLength];
        // The keys may have been derived ahead (see KeyCache.h); otherwise they are derived now.
        struct TMaterial {
            uint8_t Bytes[kMaxKeyMaterial];
            // As a destructor, the wipe also happens when Take or the key set-up throws.
            ~TMaterial() { SecureWipe(Bytes, sizeof Bytes); }
        } material;
        FKeys->Take(header, material.Bytes);
        if (InitCryptContextFromKeys(FMode, static_cast<uint32_t>(FPwd.size()), material.Bytes, expected, FCryptCtx) != 0)
            return false;
        // Two matching bytes make the password likely but do not prove it; the code checked in
        // ReadTrailer settles it.
        return header[saltLength] == expected[0] && header[saltLength + 1] == expected[1];
    } catch (const std::exception&) {
        return false;
    }
}

bool TEncryption::ReadTrailer(TStream& source) {
    try {
        uint8_t mac[32] = {};
        uint8_t stored[32] = {};
        // No record set up (or its code already taken): nothing can match.
        const bool live = FinishMac(mac, FCryptCtx) == kMacLength;
        // Read even when no record is live, so the source still moves past the trailer.
        ReadFully(source, stored, kMacLength);
        return live && EqualInConstantTime(mac, stored, sizeof mac);
    } catch (const std::exception&) {
        return false;
    }
}

bool TEncryption::DecryptStream(TStream& source, TStream* dest, int64_t sLength, bool speedLimit) {
    // A record shorter than header and trailer cannot be sound.
    int64_t remaining = sLength - GetHeaderSize() - GetTrailerSize();
    // With a 16-byte salt the overhead is 16 + 2 + 10 = 28 bytes: a record of 28 has no data and
    // is accepted here, one of 27 gives -1 and fails.
    if (remaining < 0) return false;
    if (!ReadHeader(source)) return false;
    try {
        int64_t total = 0;
        size_t got;
        do {
            // Capping at remaining keeps the trailer from being taken as data. When nothing
            // remains, the single pass does not read the source.
            const size_t want = static_cast<size_t>(std::min<int64_t>(CBufSize, remaining));
            got = want ? source.Read(CBuffer.get(), want) : 0;
            total += static_cast<int64_t>(got);
            DoProgress(acDecrypt, speedLimit, total);
            if (dest) {
                DecryptBlock(CBuffer.get(), static_cast<uint32_t>(got));
            } else {
                // Verification only: the plain data is never looked at.
                AuthenticateData(CBuffer.get(), got, FCryptCtx);
            }
            if (got > 0) {
                // Plain data reaches the destination before ReadTrailer has checked the record, so
                // a false result can leave output already written.
                if (dest && !WriteAll(*dest, CBuffer.get(), got)) return false;
                remaining -= static_cast<int64_t>(got);
            }
        } while (remaining > 0 && got > 0);
        // The source ended before the record's data did.
        if (remaining > 0) return false;
    } catch (const std::exception&) {
        return false;
    }
    return ReadTrailer(source);
}

}  // namespace qv
