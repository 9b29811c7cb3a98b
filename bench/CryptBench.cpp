// Speed of the encryption engine beside its parts, all measured in one run:
//   H  HMAC-SHA1 alone over the data,  C  the counter keystream alone (AES-ECB batches + XOR),
//   the engine's DecryptStream memory to memory, set against the serial bound 1 / (1/H + 1/C),
//   the key set-up of one record per key mode beside one PKCS5_PBKDF2_HMAC_SHA1 call of the same length,
//   and `7z x` of the same data as a stored AES-256 zip member on tmpfs.
// Usage: qv_bench_crypt [MiB]   (default 1024)
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "crypt/AesLib.h"

using namespace qv;
using Clock = std::chrono::steady_clock;

namespace {

constexpr size_t kBlock = 512 * 1024;
constexpr int kRounds = 5;

// Leaves the upper halves of the vector registers in use, as the C library's AVX string functions and
// the inflater do between two key set-ups of a real run.
void TouchUpperVectorState() {
#if defined(__x86_64__)
    __asm__ volatile("vpcmpeqd %%ymm15, %%ymm15, %%ymm15" ::: "xmm15");
#endif
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Best of a few rounds, in seconds.
template <class F>
double Best(F&& f, int rounds = kRounds) {
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = Clock::now();
        f();
        best = std::min(best, Seconds(t0, Clock::now()));
    }
    return best;
}

void FillPseudoRandom(std::vector<uint8_t>& d) {
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i + 8 <= d.size(); i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(d.data() + i, &x, 8);
    }
}

void PutLe(std::vector<uint8_t>& d, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) d.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Local header, record, central directory and end record of one stored AE-2 member.
void WriteZip(FILE* f, const std::vector<uint8_t>& record, size_t plainSize, int mode) {
    const std::string name = "data.bin";
    std::vector<uint8_t> extra;
    PutLe(extra, 0x9901, 2);
    PutLe(extra, 7, 2);
    PutLe(extra, 2, 2);
    extra.push_back('A');
    extra.push_back('E');
    extra.push_back(static_cast<uint8_t>(mode));
    PutLe(extra, 0, 2);
    auto fields = [&](std::vector<uint8_t>& d) {
        PutLe(d, 51, 2);
        PutLe(d, 1, 2);
        PutLe(d, 99, 2);
        PutLe(d, 0, 2);
        PutLe(d, 0x5921, 2);
        PutLe(d, 0, 4);
        PutLe(d, static_cast<uint32_t>(record.size()), 4);
        PutLe(d, static_cast<uint32_t>(plainSize), 4);
        PutLe(d, static_cast<uint32_t>(name.size()), 2);
        PutLe(d, static_cast<uint32_t>(extra.size()), 2);
    };
    std::vector<uint8_t> head;
    PutLe(head, 0x04034b50, 4);
    fields(head);
    head.insert(head.end(), name.begin(), name.end());
    head.insert(head.end(), extra.begin(), extra.end());
    std::vector<uint8_t> tail;
    const uint32_t cdStart = static_cast<uint32_t>(head.size() + record.size());
    PutLe(tail, 0x02014b50, 4);
    PutLe(tail, 51, 2);
    fields(tail);
    PutLe(tail, 0, 2);
    PutLe(tail, 0, 2);
    PutLe(tail, 0, 2);
    PutLe(tail, 0, 4);
    PutLe(tail, 0, 4);
    tail.insert(tail.end(), name.begin(), name.end());
    tail.insert(tail.end(), extra.begin(), extra.end());
    const uint32_t cdSize = static_cast<uint32_t>(tail.size());
    PutLe(tail, 0x06054b50, 4);
    PutLe(tail, 0, 4);
    PutLe(tail, 1, 2);
    PutLe(tail, 1, 2);
    PutLe(tail, cdSize, 4);
    PutLe(tail, cdStart, 4);
    PutLe(tail, 0, 2);
    fwrite(head.data(), 1, head.size(), f);
    fwrite(record.data(), 1, record.size(), f);
    fwrite(tail.data(), 1, tail.size(), f);
}

}  // namespace

int main(int argc, char** argv) {
    const size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
    const size_t size = mib * 1024 * 1024;
    const double mb = static_cast<double>(size) / 1e6;
    std::printf("data: %zu MiB, work buffer %zu KiB, best of %d rounds\n\n", mib, kBlock / 1024, kRounds);

    // A throw-away password for this run only.
    std::string password(50, 'x');
    {
        uint8_t r[50];
        GatherEntropy(r, 8);
        for (size_t i = 0; i < password.size(); ++i) password[i] = "abcdefghijklmnopqrstuvwxyz0123456789"[(r[i % 8] + i * 7) % 36];
    }

    std::vector<uint8_t> plain(size);
    FillPseudoRandom(plain);

    TEncryption engine(password, 3, kBlock);
    TMemoryStream record;
    record.Data().reserve(size + 64);
    {
        TSpanStream src(plain.data(), plain.size());
        if (!engine.EncryptStream(src, record, false)) {
            std::fprintf(stderr, "encryption failed\n");
            return 1;
        }
    }
    const std::vector<uint8_t>& rec = record.Data();
    const size_t header = static_cast<size_t>(engine.GetHeaderSize());

    // Every round measures each contender once, so that a busy machine slows them alike;
    // the best round of each counts.
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX* mctx = EVP_MAC_CTX_new(mac);
    char digest[] = "SHA1";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_construct_end()};
    const uint8_t key[32] = {1, 2, 3};
    // H: HMAC-SHA1 alone over the ciphertext, in work-buffer steps.
    auto hmacAlone = [&] {
        EVP_MAC_init(mctx, key, 32, params);
        for (size_t i = 0; i < size; i += kBlock) EVP_MAC_update(mctx, rec.data() + header + i, std::min(kBlock, size - i));
        uint8_t out[20];
        size_t n = 0;
        EVP_MAC_final(mctx, out, &n, sizeof out);
    };
    // C: the keystream alone, in place over a copy of the data, in work-buffer steps.
    std::vector<uint8_t> work(plain);
    auto keystreamAlone = [&] {
        TFCryptContext ctx;
        uint8_t salt[16] = {}, pv[2];
        InitCryptContext(3, reinterpret_cast<const uint8_t*>(password.data()), static_cast<uint32_t>(password.size()), salt, pv, ctx);
        for (size_t i = 0; i < size; i += kBlock) ApplyKeystream(work.data() + i, std::min(kBlock, size - i), ctx);
    };
    // The engine: DecryptStream memory to memory, into a destination already in memory.
    TMemoryStream dest;
    dest.Data().resize(size);
    bool ok = true;
    auto decrypt = [&] {
        TSpanStream src(rec.data(), rec.size());
        dest.Seek(0);
        ok = engine.DecryptStream(src, &dest, static_cast<int64_t>(rec.size()), false) && ok;
    };
    auto verify = [&] {
        TSpanStream src(rec.data(), rec.size());
        ok = engine.DecryptStream(src, nullptr, static_cast<int64_t>(rec.size()), false) && ok;
    };
    // The same two over one work buffer again and again: their speed when memory is no limit.
    auto hmacCached = [&] {
        EVP_MAC_init(mctx, key, 32, params);
        for (size_t i = 0; i < size; i += kBlock) EVP_MAC_update(mctx, rec.data() + header, kBlock);
        uint8_t out[20];
        size_t n = 0;
        EVP_MAC_final(mctx, out, &n, sizeof out);
    };
    auto keystreamCached = [&] {
        TFCryptContext ctx;
        uint8_t salt[16] = {}, pv[2];
        InitCryptContext(3, reinterpret_cast<const uint8_t*>(password.data()), static_cast<uint32_t>(password.size()), salt, pv, ctx);
        for (size_t i = 0; i < size; i += kBlock) ApplyKeystream(work.data(), kBlock, ctx);
    };
    double tH = 1e30, tC = 1e30, tS = 1e30, tE = 1e30, tV = 1e30, tHc = 1e30, tCc = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        tH = std::min(tH, Best(hmacAlone, 1));
        tC = std::min(tC, Best(keystreamAlone, 1));
        tHc = std::min(tHc, Best(hmacCached, 1));
        tCc = std::min(tCc, Best(keystreamCached, 1));
        engine.SetOverlap(false);
        tS = std::min(tS, Best(decrypt, 1));
        ok = ok && dest.Data() == plain;
        engine.SetOverlap(true);
        tE = std::min(tE, Best(decrypt, 1));
        ok = ok && dest.Data() == plain;
        tV = std::min(tV, Best(verify, 1));
    }
    EVP_MAC_CTX_free(mctx);
    EVP_MAC_free(mac);
    work = std::vector<uint8_t>();
    dest.Data() = std::vector<uint8_t>();

    const double H = mb / tH, C = mb / tC, bound = 1.0 / (1.0 / H + 1.0 / C);
    std::printf("HMAC-SHA1 alone (H)                 %8.0f MB/s\n", H);
    std::printf("counter keystream alone (C)         %8.0f MB/s\n", C);
    std::printf("serial bound 1/(1/H+1/C)            %8.0f MB/s\n", bound);
    std::printf("engine DecryptStream, one thread    %8.0f MB/s  = %5.1f %% of the serial bound, %5.1f %% of H\n",
                mb / tS, 100.0 * (mb / tS) / bound, 100.0 * (mb / tS) / H);
    std::printf("engine DecryptStream, overlapped    %8.0f MB/s  = %5.1f %% of the serial bound, %5.1f %% of H%s\n",
                mb / tE, 100.0 * (mb / tE) / bound, 100.0 * (mb / tE) / H, ok ? "" : "  (WRONG RESULT)");
    std::printf("engine DecryptStream, verify only   %8.0f MB/s\n", mb / tV);
    const double Hc = mb / tHc, Cc = mb / tCc, boundc = 1.0 / (1.0 / Hc + 1.0 / Cc);
    std::printf("in cache (one 512 KiB buffer again and again): H %.0f MB/s, C %.0f MB/s, serial bound %.0f MB/s;\n"
                "  engine one thread %.1f %%, overlapped %.1f %% of that bound\n\n",
                Hc, Cc, boundc, 100.0 * (mb / tS) / boundc, 100.0 * (mb / tE) / boundc);

    // Key set-up of one record beside one library PBKDF2 call of the same derived length.
    std::printf("key set-up per record        engine InitCryptContext   after AVX code   PKCS5_PBKDF2_HMAC_SHA1   ratio\n");
    for (int mode = 1; mode <= 3; ++mode) {
        TPasswordPads pads;
        PreparePasswordPads(reinterpret_cast<const uint8_t*>(password.data()), password.size(), pads);
        TFCryptContext ctx;
        uint8_t salt[16] = {9, 8, 7}, pv[2], out[66];
        constexpr int kReps = 50;
        double tInit = 1e30, tAfterAvx = 1e30, tLib = 1e30;
        for (int round = 0; round < 3 * kRounds; ++round) {
            tInit = std::min(tInit, Best([&] {
                                 for (int i = 0; i < kReps; ++i) {
                                     salt[0] = static_cast<uint8_t>(i);
                                     InitCryptContext(mode, pads, static_cast<uint32_t>(password.size()), salt, pv, ctx);
                                 }
                             }, 1) / kReps);
            tAfterAvx = std::min(tAfterAvx, Best([&] {
                                     for (int i = 0; i < kReps; ++i) {
                                         salt[0] = static_cast<uint8_t>(i);
                                         TouchUpperVectorState();
                                         InitCryptContext(mode, pads, static_cast<uint32_t>(password.size()), salt, pv, ctx);
                                     }
                                 }, 1) / kReps);
            tLib = std::min(tLib, Best([&] {
                                for (int i = 0; i < kReps; ++i) {
                                    salt[0] = static_cast<uint8_t>(i);
                                    PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), salt,
                                                           SaltLength(mode), 1000, KeyMaterialLength(mode), out);
                                }
                            }, 1) / kReps);
        }
        ClearPasswordPads(pads);
        std::printf("  AES-%d (%2d bytes)            %8.3f ms          %8.3f ms            %8.3f ms           %5.2f\n",
                    64 * mode + 64, KeyMaterialLength(mode), tInit * 1e3, tAfterAvx * 1e3, tLib * 1e3, tInit / tLib);
    }

    // 7z x of the same data as a stored AES-256 zip member, on tmpfs, to /dev/null.
    char dir[] = "/dev/shm/qv-bench-crypt-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string zipPath = std::string(dir) + "/data.zip";
    if (FILE* f = std::fopen(zipPath.c_str(), "wb")) {
        WriteZip(f, rec, size, 3);
        std::fclose(f);
    }
    plain = std::vector<uint8_t>();
    record.Clear();
    record.Data().shrink_to_fit();
    const std::string cmd = "7z x -so -p" + password + " " + zipPath + " >/dev/null 2>&1";
    int status = 0;
    const double t7z = Best([&] { status = std::system(cmd.c_str()); });
    std::printf("\n7z x (stored AES-256 zip on tmpfs) %8.0f MB/s%s\n", mb / t7z, status == 0 ? "" : "  (7z FAILED)");
    unlink(zipPath.c_str());
    rmdir(dir);
    OPENSSL_cleanse(password.data(), password.size());
    return ok && status == 0 ? 0 : 1;
}
