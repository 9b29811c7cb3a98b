// Key derivation, SHA-1 compression, keystream and authentication code of the crypt context.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "Reference.h"
#include "crypt/CipherBackend.h"
#include "crypt/CryptContext.h"
#include "crypt/Pbkdf2.h"
#include "crypt/Pbkdf2Lanes.h"
#include "crypt/Sha1Block.h"
#include "crypt/Sha1Portable.h"
#include "support/TestSupport.h"

using namespace qv;

namespace {

// Two digits make one byte, so "0c60" gives 0x0c and 0x60, and an empty string gives no bytes. The
// bound i + 1 < size keeps substr on whole pairs: a last odd digit would be dropped, and a pair
// that starts with no hex digit makes std::stoi throw.
std::vector<uint8_t> Hex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Nothing is copied: the pointer holds only while the string lives unchanged. The length has to
// travel separately, which is what lets passwords and salts with zero bytes inside go through
// whole.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

}  // namespace

// The library's compression function and the portable one that stands in where the library has none.
TEST(Sha1Compress, OneBlockOfAbcGivesTheStandardDigest) {
    for (auto compress : {Sha1Compress, Sha1CompressPortable}) {
        // SHA-1's initial chaining value. The function replaces it in place, so each round of the
        // loop needs a fresh one.
        uint32_t state[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
        // Compression does no padding of its own, so the block is padded by hand: three message
        // bytes, the 0x80 end mark, zeros, and the message length in bits as a big-endian number
        // at the end. Three bytes are 24 bits, which fits in the last byte.
        uint8_t block[64] = {'a', 'b', 'c', 0x80};
        block[63] = 24;
        compress(state, block);
        // The digest is written as words because the state is compared as host words, with no swap
        // to the big-endian bytes of a usual SHA-1 digest.
        const uint32_t expected[5] = {0xa9993e36u, 0x4706816au, 0xba3e2571u, 0x7850c26cu, 0x9cd0d89du};
        EXPECT_EQ(0, std::memcmp(state, expected, sizeof state));
    }
}

TEST(Sha1Compress, PortableAgreesWithTheLibraryForAnyStateAndBlock) {
    for (uint32_t seed = 0; seed < 200; ++seed) {
        // The first 64 bytes serve as the message block and the other 20 as the chaining value, so
        // the two functions also meet states other than the standard initial one.
        const std::vector<uint8_t> bytes = qvtest::MakeData(64 + 20, seed, false);
        uint32_t a[5], b[5];
        std::memcpy(a, bytes.data() + 64, sizeof a);
        // The copy has to come before either call, since compression overwrites the state it is
        // given.
        std::memcpy(b, a, sizeof b);
        Sha1Compress(a, bytes.data());
        Sha1CompressPortable(b, bytes.data());
        EXPECT_EQ(0, std::memcmp(a, b, sizeof a)) << seed;
    }
}

// The length of the expected hex also sets how many bytes are derived: 40 digits ask for 20 bytes,
// 32 digits for 16.
struct TPbkdf2Vector {
    std::string password, salt;
    uint32_t iterations;
    std::string hex;
};

// RFC 6070.
TEST(DeriveKey, Rfc6070Vectors) {
    // The fourth vector wants 25 bytes, more than one 20-byte SHA-1 output, so a second PBKDF2
    // block is derived and cut to 5 bytes. The last one gives its string lengths explicitly,
    // because a plain literal would end at the embedded zero.
    const TPbkdf2Vector vectors[] = {
        {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    for (const auto& v : vectors) {
        const std::vector<uint8_t> expected = Hex(v.hex);
        std::vector<uint8_t> out(expected.size());
        DeriveKey(Bytes(v.password), v.password.size(), Bytes(v.salt), v.salt.size(), v.iterations, out.data(), out.size());
        EXPECT_EQ(out, expected) << v.password << " / " << v.iterations;
    }
}

// Long passwords are hashed first, salts of any length (longer than a block too) go in whole;
// the SHA-instruction path and the portable one agree.
TEST(DeriveKey, AgreesWithTheSystemLibraryForAnyLengths) {
    for (bool sha : {true, false}) {
        // The switch takes no context and so affects later derivations too; it stays in force for
        // all the lengths tried below.
        UseShaExtensions(sha);
        // HMAC-SHA1 has a 64-byte block: a key of 64 bytes is used as it is, and 65 is the first
        // length that is hashed down to 20 bytes.
        for (size_t pwLength : {0, 1, 63, 64, 65, 128, 300}) {
            // PBKDF2 appends a 4-byte block index to the salt before the first HMAC. With the 0x80
            // mark and the 8-byte length, 51 salt bytes are the most that fit in one SHA-1 block.
            // A salt of 55 therefore spills its padding into a second block, and 60 plus the index
            // fills the first exactly.
            for (size_t saltLength : {0, 8, 16, 55, 60, 64, 100, 300}) {
                const std::vector<uint8_t> pwBytes = qvtest::MakeData(pwLength, 7 + static_cast<uint32_t>(pwLength), false);
                const std::string password(pwBytes.begin(), pwBytes.end());
                const std::vector<uint8_t> salt = qvtest::MakeData(saltLength, 99 + static_cast<uint32_t>(saltLength), false);
                // 34, 50 and 66 are the key material sizes of modes 1 to 3, two keys and two
                // bytes: 2 * 16 + 2 = 34. The others test the cutting into 20-byte outputs: 1 uses
                // part of one, 20 exactly one, and 101 needs a sixth for its last byte.
                for (size_t outLength : {1, 20, 34, 50, 66, 101}) {
                    std::vector<uint8_t> out(outLength);
                    DeriveKey(Bytes(password), password.size(), salt.data(), salt.size(), 1000, out.data(), out.size());
                    // The reference is called without an iteration count, so its default of 1000
                    // must stay equal to the count passed to DeriveKey above.
                    EXPECT_EQ(out, reftest::Pbkdf2(password, salt.data(), salt.size(), outLength))
                        << sha << " " << pwLength << " " << saltLength << " " << outLength;
                }
            }
        }
    }
    // Later tests in the same process would otherwise run on the portable path. The checks above
    // are EXPECTs, which do not leave the function, so a mismatch still gets here.
    UseShaExtensions(true);
}

// The AES blocks the keystream runs on and the reference's, against FIPS-197 appendix C.
TEST(Aes, Fips197Vectors) {
    const std::vector<uint8_t> plain = Hex("00112233445566778899aabbccddeeff");
    // The shorter keys of the standard's examples are the first 16 and 24 bytes of this one, so
    // each case only changes the length.
    const std::vector<uint8_t> key = Hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const struct {
        size_t KeyLength;
        const char* Cipher;
    } cases[] = {{16, "69c4e0d86a7b0430d8cdb78070b4c55a"},
                 {24, "dda97ca4864cdfe06eaf70a0ec0d7191"},
                 {32, "8ea2b7ca516745bfeafc49904b496089"}};
    // One object takes all three keys in turn, so SetKey must fully replace the schedule of the
    // previous length.
    TAesBlocks aes;
    for (const auto& c : cases) {
        EXPECT_EQ(reftest::AesEcb(key.data(), c.KeyLength, plain.data(), 16), Hex(c.Cipher)) << c.KeyLength;
        // Several blocks in one call are encrypted each on its own.
        std::vector<uint8_t> twice = plain;
        // Two equal blocks must give the same ciphertext twice; any chaining between them would
        // make the second differ.
        twice.insert(twice.end(), plain.begin(), plain.end());
        std::vector<uint8_t> out(32);
        aes.SetKey(key.data(), c.KeyLength);
        aes.Encrypt(twice.data(), out.data(), 2);
        std::vector<uint8_t> expected = Hex(c.Cipher);
        expected.insert(expected.end(), expected.begin(), expected.end());
        EXPECT_EQ(out, expected) << c.KeyLength;
    }
}

// RFC 2202, test cases 1-3, 6 and 7 (a key longer than a block, data longer than a block).
TEST(HmacSha1, Rfc2202Vectors) {
    const struct {
        std::string Key, Data;
        const char* Digest;
    } cases[] = {
        {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    // The same object serves all the cases, so Start must discard the key and the running hash of
    // the case before.
    THmacSha1 hmac;
    for (const auto& c : cases) {
        uint8_t digest[THmacSha1::kDigestLength];
        hmac.Start(Bytes(c.Key), c.Key.size());
        // In two pieces: the code runs over the concatenation.
        hmac.Update(Bytes(c.Data), c.Data.size() / 2);
        // The second piece takes the remainder, so an odd length loses nothing: 73 bytes go in as
        // 36 and 37.
        hmac.Update(Bytes(c.Data) + c.Data.size() / 2, c.Data.size() - c.Data.size() / 2);
        ASSERT_TRUE(hmac.Finish(digest));
        EXPECT_EQ(std::vector<uint8_t>(digest, digest + 20), Hex(c.Digest)) << c.Data;
        const std::vector<uint8_t> data(c.Data.begin(), c.Data.end());
        // The reference returns just the first 10 bytes of the digest, the length of the code
        // stored in a record.
        EXPECT_EQ(reftest::Hmac10(Bytes(c.Key), c.Key.size(), data), std::vector<uint8_t>(digest, digest + 10));
    }
    uint8_t digest[THmacSha1::kDigestLength];
    EXPECT_FALSE(hmac.Finish(digest));  // finished already: a new Start is needed
}

// The parameter is the key mode, from which the helpers derive all lengths. Salt() repeats the
// same bytes for a mode, and the tests depend on that: Material() and Encrypt() each call it on
// their own, and their results can be compared only if both derive from one salt.
class CryptContextTest : public ::testing::TestWithParam<int> {
protected:
    int Mode() const { return GetParam(); }
    size_t KeyLen() const { return static_cast<size_t>(KeyLength(Mode())); }
    std::vector<uint8_t> Salt() const { return qvtest::MakeData(static_cast<size_t>(SaltLength(Mode())), 5, false); }
    // The result is laid out as cipher key, authentication key, then two verification bytes. In
    // mode 1 these are bytes 0-15, 16-31 and 32-33, and the tests index it by KeyLen()
    // accordingly.
    std::vector<uint8_t> Material(const std::string& pw) const {
        const std::vector<uint8_t> salt = Salt();
        return reftest::Pbkdf2(pw, salt.data(), salt.size(), static_cast<size_t>(KeyMaterialLength(Mode())));
    }
    // Encrypts `data` in chunks of `chunk` bytes; returns ciphertext followed by the 10-byte code.
    std::vector<uint8_t> Encrypt(const std::string& pw, std::vector<uint8_t> data, size_t chunk, bool decrypt = false) {
        // A fresh context per call starts the keystream at its first counter block and the code at
        // an empty message. The data is a by-value copy changed in place, so the caller's vector
        // stays intact. A chunk of 0 is allowed only with empty data, as the loop would not
        // advance.
        TFCryptContext ctx;
        uint8_t pwdVer[2];
        const std::vector<uint8_t> salt = Salt();
        EXPECT_EQ(0, InitCryptContext(Mode(), Bytes(pw), static_cast<uint32_t>(pw.size()), salt.data(), pwdVer, ctx));
        for (size_t i = 0; i < data.size(); i += chunk) {
            const size_t n = std::min(chunk, data.size() - i);
            // The code covers the ciphertext in both directions, so decryption has to authenticate
            // the bytes as they come in and encryption as they go out. That is why both directions
            // end with the same code.
            if (decrypt)
                DecryptData(data.data() + i, n, ctx);
            else
                EncryptData(data.data() + i, n, ctx);
        }
        uint8_t mac[10];
        EXPECT_EQ(10, FinishMac(mac, ctx));
        data.insert(data.end(), mac, mac + 10);
        return data;
    }
};

TEST_P(CryptContextTest, VerificationValueIsTheLastTwoBytesOfTheKeyMaterial) {
    const std::string pw = "correct horse";
    const std::vector<uint8_t> km = Material(pw);
    const std::vector<uint8_t> salt = Salt();
    TFCryptContext ctx;
    uint8_t pwdVer[2] = {};
    ASSERT_EQ(0, InitCryptContext(Mode(), Bytes(pw), static_cast<uint32_t>(pw.size()), salt.data(), pwdVer, ctx));
    EXPECT_EQ(pwdVer[0], km[2 * KeyLen()]);
    EXPECT_EQ(pwdVer[1], km[2 * KeyLen() + 1]);
    uint8_t again[2] = {};
    TPasswordPads pads;
    // The pads depend on the password alone, so they can be prepared before a salt is known.
    // Setting up the same context again through them must give the same verification value as the
    // password itself.
    PreparePasswordPads(Bytes(pw), pw.size(), pads);
    ASSERT_EQ(0, InitCryptContext(Mode(), pads, static_cast<uint32_t>(pw.size()), salt.data(), again, ctx));
    EXPECT_EQ(0, std::memcmp(pwdVer, again, 2));
}

TEST_P(CryptContextTest, CiphertextAndCodeMatchTheReference) {
    const std::string pw = "pw";
    // 5000 bytes carry the counter out of its first byte.
    const std::vector<uint8_t> plain = qvtest::MakeData(5000, 17);
    const std::vector<uint8_t> km = Material(pw);
    std::vector<uint8_t> expected = plain;
    // The order matters: the code is computed over the encrypted bytes, so the keystream has to be
    // applied first. At 16 bytes a block, 5000 bytes take 313 counter blocks, well past 255.
    reftest::Keystream(km.data(), KeyLen(), expected);
    const std::vector<uint8_t> mac = reftest::Hmac10(km.data() + KeyLen(), KeyLen(), expected);
    expected.insert(expected.end(), mac.begin(), mac.end());
    EXPECT_EQ(Encrypt(pw, plain, plain.size()), expected);
}

TEST_P(CryptContextTest, ChunkSizesDoNotChangeTheResult) {
    const std::string pw = "chunky";
    // The 5 extra bytes leave a partial AES block at the end. With chunks of 512 KiB the data goes
    // in as two full chunks and one of 180229 bytes.
    const std::vector<uint8_t> plain = qvtest::MakeData(1200 * 1024 + 5, 3, false);
    const std::vector<uint8_t> whole = Encrypt(pw, plain, plain.size());
    // 15 and 17 shift the chunk borders against the 16-byte blocks, 16 keeps them aligned, and 1
    // draws each block over sixteen calls.
    for (size_t chunk : {size_t(1), size_t(15), size_t(16), size_t(17), size_t(512 * 1024)}) {
        EXPECT_EQ(Encrypt(pw, plain, chunk), whole) << chunk;
        // Decrypting in chunks restores the plain data under the same code.
        std::vector<uint8_t> cipher(whole.begin(), whole.end() - 10);
        std::vector<uint8_t> back = Encrypt(pw, cipher, chunk, true);
        // The result is 10 bytes longer than the plain data because Encrypt() appends the code, so
        // the two parts are compared separately.
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), back.begin())) << chunk;
        EXPECT_TRUE(std::equal(whole.end() - 10, whole.end(), back.end() - 10)) << chunk;
    }
}

TEST_P(CryptContextTest, KeystreamIntoAnotherBufferMatchesInPlaceAndLeavesTheCiphertext) {
    const std::string pw = "elsewhere";
    const std::vector<uint8_t> salt = Salt();
    const std::vector<uint8_t> cipher = qvtest::MakeData(200 * 1024 + 7, 9, false);
    const std::vector<uint8_t> kept = cipher;
    // Each call moves its context's keystream forward, so the two ways of calling need a context
    // each, set up alike.
    TFCryptContext inPlaceCtx, copyCtx;
    uint8_t pwdVer[2];
    ASSERT_EQ(0, InitCryptContext(Mode(), Bytes(pw), static_cast<uint32_t>(pw.size()), salt.data(), pwdVer, inPlaceCtx));
    ASSERT_EQ(0, InitCryptContext(Mode(), Bytes(pw), static_cast<uint32_t>(pw.size()), salt.data(), pwdVer, copyCtx));
    std::vector<uint8_t> inPlace = cipher;
    std::vector<uint8_t> out(cipher.size());
    // Odd pieces carry a part of a keystream block from one call into the next; the large ones
    // span several batches of counter blocks.
    const size_t pieces[] = {1, 15, 17, 8200, 70001};
    // The sizes repeat in turn until the data runs out. 1 and 15 complete one block and 17 leaves
    // one byte of the next; after two full rounds and four more pieces, the last call is cut from
    // 70001 to 40106 bytes.
    for (size_t i = 0, k = 0; i < cipher.size(); ++k) {
        const size_t n = std::min(pieces[k % std::size(pieces)], cipher.size() - i);
        ApplyKeystream(inPlace.data() + i, n, inPlaceCtx);
        ApplyKeystream(cipher.data() + i, out.data() + i, n, copyCtx);
        i += n;
    }
    EXPECT_EQ(out, inPlace);
    EXPECT_EQ(cipher, kept);
}

TEST_P(CryptContextTest, EmptyDataGivesTheCodeOfTheEmptyMessage) {
    const std::string pw = "";  // an empty password is valid too
    const std::vector<uint8_t> km = Material(pw);
    // No chunk is processed, so the result is the 10-byte code alone, keyed with the second part
    // of the key material.
    EXPECT_EQ(Encrypt(pw, {}, 16), reftest::Hmac10(km.data() + KeyLen(), KeyLen(), {}));
}

// Every TEST_P above runs once per mode; the neighbouring values 0 and 4 are the ones refused in
// the next test.
INSTANTIATE_TEST_SUITE_P(Modes, CryptContextTest, ::testing::Values(1, 2, 3));

TEST(CryptContext, RefusesLongPasswordsAndUnknownModesWithoutTouchingAnything) {
    const std::string pw128(128, 'x'), pw129(129, 'x');
    const uint8_t salt[16] = {1, 2, 3};
    TFCryptContext ctx;
    uint8_t pwdVer[2] = {0xAA, 0xBB};
    // 128 bytes is the longest password accepted. This successful call writes the verification
    // value, so the marker bytes are set again before the refusals.
    EXPECT_EQ(0, InitCryptContext(1, Bytes(pw128), 128, salt, pwdVer, ctx));
    pwdVer[0] = 0xAA;
    pwdVer[1] = 0xBB;
    EXPECT_EQ(kPasswordTooLong, InitCryptContext(1, Bytes(pw129), 129, salt, pwdVer, ctx));
    EXPECT_EQ(kBadKeyMode, InitCryptContext(0, Bytes(pw128), 128, salt, pwdVer, ctx));
    EXPECT_EQ(kBadKeyMode, InitCryptContext(4, Bytes(pw128), 128, salt, pwdVer, ctx));
    // One check after all three refusals is enough: a write by any of them would have replaced the
    // markers, unless it happened to store the same values.
    EXPECT_EQ(pwdVer[0], 0xAA);
    EXPECT_EQ(pwdVer[1], 0xBB);
}

TEST(CryptContext, CodeIsGivenOncePerSetUp) {
    TFCryptContext ctx;
    // The first byte starts nonzero so that the check below can tell a cleared buffer from one
    // left alone.
    uint8_t mac[10] = {1};
    EXPECT_EQ(0, FinishMac(mac, ctx));  // never set up
    EXPECT_EQ(mac[0], 0);
    const uint8_t salt[8] = {};
    uint8_t pwdVer[2];
    // Set-up is what makes a code available, and the first FinishMac uses it up, even when no data
    // was processed in between.
    ASSERT_EQ(0, InitCryptContext(1, Bytes("pw"), 2, salt, pwdVer, ctx));
    EXPECT_EQ(10, FinishMac(mac, ctx));
    EXPECT_EQ(0, FinishMac(mac, ctx));  // already finished
}
