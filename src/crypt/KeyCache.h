#pragma once
// Key material of encrypted records derived before the records are read. Key derivation (PBKDF2,
// 1,000 iterations) is most of the cost of a small encrypted file, so while one file is restored a
// helper thread derives the keys of the next ones (see transfer/KeyLookAhead.h).
//
// Entries are keyed by salt: under one password and key mode equal salts give equal keys, so an
// entry can only ever serve a record it is right for, whichever file it was read from. Every
// key is wiped once taken, when it is pushed out by newer ones, by Clear and with the cache.
//
// One cache serves one engine: it holds copies of the engine's password pads and key mode. Every
// operation may be called from any thread.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

#include "crypt/CryptContext.h"

namespace qv {

class TKeyCache {
public:
    TKeyCache(const TPasswordPads& pads, int mode);
    ~TKeyCache();
    TKeyCache(const TKeyCache&) = delete;
    TKeyCache& operator=(const TKeyCache&) = delete;

    int KeyMode() const { return FMode; }
    int SaltLength() const { return qv::SaltLength(FMode); }

    // Helper side: derives and keeps the material for `salt` (SaltLength() bytes), unless it is
    // kept already, being derived or was taken lately. Returns at once, doing nothing, when every
    // place is taken by a derivation in progress.
    void DeriveAhead(const uint8_t* salt);
    // Reader side: the material for `salt` (KeyMaterialLength(KeyMode()) bytes): taken from the
    // cache, after waiting while another thread derives it, or else derived on this thread.
    void Take(const uint8_t* salt, uint8_t* material);
    // Wipes every key kept; a derivation in progress wipes its result when it ends.
    void Clear();

    // Work a reader does instead of sleeping while another thread derives its key (derive a later
    // record's key itself, so both cores derive); false when there is none. One at a time, set by
    // `owner`; DropHelp waits for every call in progress, so the owner may go after it.
    using THelp = std::function<bool()>;
    void SetHelp(const void* owner, THelp help);
    void DropHelp(const void* owner);

    // Keys kept or being derived at most: a look-ahead's window, the keys in progress and a few
    // taken ones (whose salts stop a second derivation).
    static constexpr int kPlaces = 40;
    // For tests: keys kept ready now.
    int ReadyCount() const;

private:
    enum class TState : uint8_t { stFree, stDeriving, stReady, stTaken };
    struct TEntry {
        TState State = TState::stFree;
        uint64_t Age = 0;         // when it was made; the oldest goes first
        uint64_t Generation = 0;  // Clear's count when the derivation began
        uint8_t Salt[kMaxSaltLength] = {};
        uint8_t Material[kMaxKeyMaterial] = {};
    };

    // Under FLock.
    TEntry* Find(const uint8_t* salt);
    TEntry* Claim(const uint8_t* salt);
    void Wipe(TEntry& e);
    // Derives outside the lock into `e`, which the calling thread has claimed; false when a Clear
    // came in between (the result is then wiped).
    bool DeriveInto(TEntry& e, std::unique_lock<std::mutex>& lock);
    // Runs the help outside the lock; false when there was none to do.
    bool Help(std::unique_lock<std::mutex>& lock);

    TPasswordPads FPads;
    const int FMode;
    mutable std::mutex FLock;
    std::condition_variable FDerived;
    TEntry FEntries[kPlaces];
    uint64_t FClock = 0;
    uint64_t FGeneration = 0;
    THelp FHelp;                      // under FLock
    const void* FHelpOwner = nullptr;
    int FHelping = 0;                 // help calls in progress
};

}  // namespace qv
