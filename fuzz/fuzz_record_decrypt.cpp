// Decryption of an encrypted record over any bytes, with a fixed password. The first byte picks the
// key mode and whether the authentication code runs beside the keystream; the rest is the record.
#include <cstdlib>
#include <memory>

#include "core/Stream.h"
#include "crypt/AesLib.h"

namespace {

// A fixed test password: the seeds are records made with it.
constexpr char FuzzPassword[] = "fuzz-password";

qv::TEncryption& Engine(int mode) {
    static std::unique_ptr<qv::TEncryption> engines[4];
    if (!engines[mode]) engines[mode] = std::make_unique<qv::TEncryption>(FuzzPassword, mode, 64 * 1024);
    return *engines[mode];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int mode = 1 + data[0] % 3;
    qv::TEncryption& engine = Engine(mode);
    engine.SetOverlap((data[0] & 0x80) != 0);
    qv::TSpanStream source(data + 1, size - 1);
    qv::TMemoryStream dest;
    const int64_t length = static_cast<int64_t>(size - 1);
    const bool ok = engine.DecryptStream(source, &dest, length, false);
    const int64_t plain = length - engine.GetHeaderSize() - engine.GetTrailerSize();
    if (ok && (plain < 0 || dest.Size() != plain)) std::abort();
    if (dest.Size() > (plain > 0 ? plain : 0)) std::abort();
    if (source.Position() > length) std::abort();
    // Verifying only (no destination) must agree.
    source.Seek(0);
    if (engine.DecryptStream(source, nullptr, length, false) != ok) std::abort();
    return 0;
}
