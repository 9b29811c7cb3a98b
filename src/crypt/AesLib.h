#pragma once
// The encryption engine: turns a byte stream into an encrypted record and back under one password.
// Record layout: salt (8/12/16 bytes), 2-byte password verification value, AES counter-mode
// ciphertext, 10-byte authentication code. The caller positions the streams and gives the
// record's length when reading; the engine knows no container.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/Progress.h"
#include "core/Stream.h"
#include "crypt/CryptContext.h"
#include "crypt/KeyCache.h"
#include "crypt/MacPipeline.h"
#include "crypt/Prng.h"

namespace qv {

// The longest password the engine uses; longer ones are cut to this many bytes.
inline constexpr size_t kMaxPasswordBytes = 128;

// Key mode chosen for `mode`: 1, 2 and 3 are kept; anything else picks by the password's length
// (after cutting to 128 bytes): 0-31 bytes AES-128, 32-47 AES-192, 48 and more AES-256.
int ChooseKeyMode(int mode, size_t passwordLength);

class TCrypt {
public:
    // `password` is a byte string; only its first 128 bytes are kept. A buffer size of 0 is taken as 1.
    TCrypt(std::string_view password, int mode, uint32_t bufSize);
    virtual ~TCrypt();
    TCrypt(const TCrypt&) = delete;
    TCrypt& operator=(const TCrypt&) = delete;

    int KeyMode() const { return FMode; }
    int GetHeaderSize() const { return SaltLength(FMode) + kPwdVerLength; }
    int GetTrailerSize() const { return kMacLength; }
    uint32_t BufSize() const { return CBufSize; }
    // Keys of records that this engine will read, derived ahead of time (by any thread, through
    // the cache's DeriveAhead); ReadHeader takes them from here. A holder may keep the cache past
    // the engine's life: the engine wipes it when it goes.
    const std::shared_ptr<TKeyCache>& KeyCache() const { return FKeys; }

protected:
    int FMode;
    TFCryptContext FCryptCtx;
    std::string FPwd;
    TPasswordPads FPads;  // HMAC pad states of FPwd, computed once: key set-up per record needs only the salt
    std::shared_ptr<TKeyCache> FKeys;
    uint32_t CBufSize;
    std::unique_ptr<uint8_t[]> CBuffer;
};

// One object handles one record at a time, from one thread at a time. Records may follow one
// another on the same object; each header operation starts the crypt context afresh.
// Stream failures (EStreamError) and exceptions from the progress handler are caught and give false.
class TEncryption : public TCrypt {
public:
    TEncryption(std::string_view password, int mode, uint32_t bufSize);
    ~TEncryption() override;

    void SetOnProgress(TProgressEvent handler) { FOnProgress = std::move(handler); }
    const TProgressEvent& OnProgress() const { return FOnProgress; }

    // Large blocks run the keystream on a second thread beside the authentication code. On by
    // default where the machine has four or more processors: with two, the helper is too often
    // preempted and the block waits for it. The results are the same either way.
    void SetOverlap(bool on) { FOverlap = on; }
    bool Overlap() const { return FOverlap; }
    // Overlap off for a scope (a caller that runs the whole engine on a second thread itself).
    class TOverlapOff {
    public:
        explicit TOverlapOff(TEncryption& engine) : FEngine(engine), FWas(engine.Overlap()) { engine.SetOverlap(false); }
        ~TOverlapOff() { FEngine.SetOverlap(FWas); }
        TOverlapOff(const TOverlapOff&) = delete;
        TOverlapOff& operator=(const TOverlapOff&) = delete;

    private:
        TEncryption& FEngine;
        bool FWas;
    };

    // Writing: WriteHeader, any number of EncryptBlock, WriteTrailer (EncryptStream does all three).
    void EncryptBlock(uint8_t* buffer, uint32_t length);
    bool WriteHeader(TStream& dest);
    bool WriteTrailer(TStream& dest);
    bool EncryptStream(TStream& source, TStream& dest, bool speedLimit);

    // Reading: ReadHeader (false = wrong password), any number of DecryptBlock, ReadTrailer
    // (false = damaged data). DecryptStream does all three; with no destination it only verifies.
    void DecryptBlock(uint8_t* buffer, uint32_t length);
    // DecryptBlock in two halves for a caller that runs them on two threads: the ciphertext into
    // the authentication code, and the keystream over it. Each half takes the record's blocks in
    // order; the two touch separate state, so one thread may run the one while another runs the
    // other (on different blocks).
    void AuthenticateBlock(const uint8_t* buffer, size_t length);
    void KeystreamBlock(uint8_t* buffer, size_t length);
    // The same from `in` to `out`, the ciphertext left as it is.
    void KeystreamBlock(const uint8_t* in, uint8_t* out, size_t length);
    bool ReadHeader(TStream& source);
    bool ReadTrailer(TStream& source);
    bool DecryptStream(TStream& source, TStream* dest, int64_t sLength, bool speedLimit);

private:
    void DoProgress(TFileAction action, bool speedLimit, int64_t count);

    TPrngContext FPrngCtx{};
    bool FPrngReady = false;
    TProgressEvent FOnProgress;
    bool FOverlap;
    TMacPipeline FPipeline;  // declared last: its thread ends before anything it uses goes
};

}  // namespace qv
