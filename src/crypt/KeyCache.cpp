#include "crypt/KeyCache.h"

#include <cstring>
#include <exception>

#include "crypt/SecureMemory.h"

namespace qv {

namespace {

// Wipes a local copy of key material when it goes.
struct TLocalMaterial {
    uint8_t Bytes[kMaxKeyMaterial];
    ~TLocalMaterial() { SecureWipe(Bytes, sizeof Bytes); }
};

}  // namespace

TKeyCache::TKeyCache(const TPasswordPads& pads, int mode) : FPads(pads), FMode(mode) {}

TKeyCache::~TKeyCache() {
    for (TEntry& e : FEntries) Wipe(e);
    ClearPasswordPads(FPads);
}

void TKeyCache::Wipe(TEntry& e) {
    SecureWipe(e.Material, sizeof e.Material);
    SecureWipe(e.Salt, sizeof e.Salt);
    e.State = TState::stFree;
}

TKeyCache::TEntry* TKeyCache::Find(const uint8_t* salt) {
    for (TEntry& e : FEntries)
        if (e.State != TState::stFree && std::memcmp(e.Salt, salt, static_cast<size_t>(SaltLength())) == 0) return &e;
    return nullptr;
}

// A place for a new entry: a free one, else the oldest taken one (only its salt is left), else the
// oldest ready key, which is wiped. Derivations in progress keep their places.
TKeyCache::TEntry* TKeyCache::Claim(const uint8_t* salt) {
    TEntry* best = nullptr;
    auto rank = [](TState s) { return s == TState::stFree ? 0 : s == TState::stTaken ? 1 : 2; };
    for (TEntry& e : FEntries) {
        if (e.State == TState::stDeriving) continue;
        if (best == nullptr || rank(e.State) < rank(best->State) ||
            (rank(e.State) == rank(best->State) && e.Age < best->Age))
            best = &e;
    }
    if (best == nullptr) return nullptr;
    Wipe(*best);
    best->State = TState::stDeriving;
    best->Age = ++FClock;
    best->Generation = FGeneration;
    std::memcpy(best->Salt, salt, static_cast<size_t>(SaltLength()));
    return best;
}

bool TKeyCache::DeriveInto(TEntry& e, std::unique_lock<std::mutex>& lock) {
    const uint64_t generation = e.Generation;
    uint8_t salt[kMaxSaltLength];
    std::memcpy(salt, e.Salt, sizeof salt);
    TLocalMaterial m;
    lock.unlock();
    DeriveKeyMaterial(FMode, FPads, salt, m.Bytes);
    lock.lock();
    const bool kept = generation == FGeneration;
    if (kept) {
        std::memcpy(e.Material, m.Bytes, sizeof m.Bytes);
        e.State = TState::stReady;
    } else {
        Wipe(e);
    }
    FDerived.notify_all();
    return kept;
}

void TKeyCache::DeriveAhead(const uint8_t* salt) {
    std::unique_lock lock(FLock);
    if (Find(salt) != nullptr) return;
    if (TEntry* e = Claim(salt)) DeriveInto(*e, lock);
}

void TKeyCache::Take(const uint8_t* salt, uint8_t* material) {
    const size_t length = static_cast<size_t>(KeyMaterialLength(FMode));
    std::unique_lock lock(FLock);
    TEntry* e = Find(salt);
    // Another thread derives it: wait for its result rather than derive it a second time.
    // Help while there is help to do; the state is looked at again under the lock before any
    // sleep, since the key may have come while the lock was let go for the help.
    bool helping = true;
    while (e != nullptr && e->State == TState::stDeriving) {
        if (helping) helping = Help(lock);
        else FDerived.wait(lock);
        e = Find(salt);
    }
    if (e != nullptr && e->State == TState::stReady) {
        std::memcpy(material, e->Material, length);
        SecureWipe(e->Material, sizeof e->Material);
        e->State = TState::stTaken;
        return;
    }
    // Not there: derived here. The claim keeps the helper from deriving it too.
    if (e == nullptr) e = Claim(salt);
    if (e == nullptr) {
        lock.unlock();
        DeriveKeyMaterial(FMode, FPads, salt, material);
        return;
    }
    e->State = TState::stDeriving;
    const uint64_t generation = e->Generation = FGeneration;
    lock.unlock();
    DeriveKeyMaterial(FMode, FPads, salt, material);
    lock.lock();
    if (generation == FGeneration) e->State = TState::stTaken;
    else Wipe(*e);
    FDerived.notify_all();
}

bool TKeyCache::Help(std::unique_lock<std::mutex>& lock) {
    if (!FHelp) return false;
    const THelp help = FHelp;
    ++FHelping;
    lock.unlock();
    bool done = false;
    try {
        done = help();
    } catch (const std::exception&) {
        // The help only saves time: the key waited for comes all the same.
    }
    lock.lock();
    --FHelping;
    FDerived.notify_all();
    return done;
}

void TKeyCache::SetHelp(const void* owner, THelp help) {
    std::lock_guard lock(FLock);
    FHelpOwner = owner;
    FHelp = std::move(help);
}

void TKeyCache::DropHelp(const void* owner) {
    std::unique_lock lock(FLock);
    if (FHelpOwner == owner) {
        FHelp = nullptr;
        FHelpOwner = nullptr;
    }
    // A call begun before another owner's SetHelp may still run this owner's help: wait for any.
    FDerived.wait(lock, [this] { return FHelping == 0; });
}

void TKeyCache::Clear() {
    std::lock_guard lock(FLock);
    ++FGeneration;
    for (TEntry& e : FEntries)
        if (e.State != TState::stDeriving) Wipe(e);
}

int TKeyCache::ReadyCount() const {
    std::lock_guard lock(FLock);
    int n = 0;
    for (const TEntry& e : FEntries) n += e.State == TState::stReady;
    return n;
}

}  // namespace qv
