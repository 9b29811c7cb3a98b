// Simple case folding over UTF-8 with fast paths for ASCII runs, eight bytes at a time.
#include "core/CaseFold.h"

#include "core/Utf8.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace qv {

namespace {

struct TFoldRange {
    char32_t First;
    char32_t Last;
    uint8_t Step;  // 1: every code point of the range, 2: every other one
    int32_t Delta;
};

// Unicode 14 simple case folding (status C and S of CaseFolding.txt) above U+007F, as ranges:
// a code point First + k * Step (up to Last) folds to itself + Delta.
constexpr TFoldRange kFoldRanges[] = {
    {0x00B5, 0x00B5, 1, 775}, {0x00C0, 0x00D6, 1, 32}, {0x00D8, 0x00DE, 1, 32}, {0x0100, 0x012E, 2, 1},
    {0x0132, 0x0136, 2, 1}, {0x0139, 0x0147, 2, 1}, {0x014A, 0x0176, 2, 1}, {0x0178, 0x0178, 1, -121},
    {0x0179, 0x017D, 2, 1}, {0x017F, 0x017F, 1, -268}, {0x0181, 0x0181, 1, 210}, {0x0182, 0x0184, 2, 1},
    {0x0186, 0x0186, 1, 206}, {0x0187, 0x0187, 1, 1}, {0x0189, 0x018A, 1, 205}, {0x018B, 0x018B, 1, 1},
    {0x018E, 0x018E, 1, 79}, {0x018F, 0x018F, 1, 202}, {0x0190, 0x0190, 1, 203}, {0x0191, 0x0191, 1, 1},
    {0x0193, 0x0193, 1, 205}, {0x0194, 0x0194, 1, 207}, {0x0196, 0x0196, 1, 211}, {0x0197, 0x0197, 1, 209},
    {0x0198, 0x0198, 1, 1}, {0x019C, 0x019C, 1, 211}, {0x019D, 0x019D, 1, 213}, {0x019F, 0x019F, 1, 214},
    {0x01A0, 0x01A4, 2, 1}, {0x01A6, 0x01A6, 1, 218}, {0x01A7, 0x01A7, 1, 1}, {0x01A9, 0x01A9, 1, 218},
    {0x01AC, 0x01AC, 1, 1}, {0x01AE, 0x01AE, 1, 218}, {0x01AF, 0x01AF, 1, 1}, {0x01B1, 0x01B2, 1, 217},
    {0x01B3, 0x01B5, 2, 1}, {0x01B7, 0x01B7, 1, 219}, {0x01B8, 0x01B8, 1, 1}, {0x01BC, 0x01BC, 1, 1},
    {0x01C4, 0x01C4, 1, 2}, {0x01C5, 0x01C5, 1, 1}, {0x01C7, 0x01C7, 1, 2}, {0x01C8, 0x01C8, 1, 1},
    {0x01CA, 0x01CA, 1, 2}, {0x01CB, 0x01DB, 2, 1}, {0x01DE, 0x01EE, 2, 1}, {0x01F1, 0x01F1, 1, 2},
    {0x01F2, 0x01F4, 2, 1}, {0x01F6, 0x01F6, 1, -97}, {0x01F7, 0x01F7, 1, -56}, {0x01F8, 0x021E, 2, 1},
    {0x0220, 0x0220, 1, -130}, {0x0222, 0x0232, 2, 1}, {0x023A, 0x023A, 1, 10795}, {0x023B, 0x023B, 1, 1},
    {0x023D, 0x023D, 1, -163}, {0x023E, 0x023E, 1, 10792}, {0x0241, 0x0241, 1, 1}, {0x0243, 0x0243, 1, -195},
    {0x0244, 0x0244, 1, 69}, {0x0245, 0x0245, 1, 71}, {0x0246, 0x024E, 2, 1}, {0x0345, 0x0345, 1, 116},
    {0x0370, 0x0372, 2, 1}, {0x0376, 0x0376, 1, 1}, {0x037F, 0x037F, 1, 116}, {0x0386, 0x0386, 1, 38},
    {0x0388, 0x038A, 1, 37}, {0x038C, 0x038C, 1, 64}, {0x038E, 0x038F, 1, 63}, {0x0391, 0x03A1, 1, 32},
    {0x03A3, 0x03AB, 1, 32}, {0x03C2, 0x03C2, 1, 1}, {0x03CF, 0x03CF, 1, 8}, {0x03D0, 0x03D0, 1, -30},
    {0x03D1, 0x03D1, 1, -25}, {0x03D5, 0x03D5, 1, -15}, {0x03D6, 0x03D6, 1, -22}, {0x03D8, 0x03EE, 2, 1},
    {0x03F0, 0x03F0, 1, -54}, {0x03F1, 0x03F1, 1, -48}, {0x03F4, 0x03F4, 1, -60}, {0x03F5, 0x03F5, 1, -64},
    {0x03F7, 0x03F7, 1, 1}, {0x03F9, 0x03F9, 1, -7}, {0x03FA, 0x03FA, 1, 1}, {0x03FD, 0x03FF, 1, -130},
    {0x0400, 0x040F, 1, 80}, {0x0410, 0x042F, 1, 32}, {0x0460, 0x0480, 2, 1}, {0x048A, 0x04BE, 2, 1},
    {0x04C0, 0x04C0, 1, 15}, {0x04C1, 0x04CD, 2, 1}, {0x04D0, 0x052E, 2, 1}, {0x0531, 0x0556, 1, 48},
    {0x10A0, 0x10C5, 1, 7264}, {0x10C7, 0x10C7, 1, 7264}, {0x10CD, 0x10CD, 1, 7264}, {0x13F8, 0x13FD, 1, -8},
    {0x1C80, 0x1C80, 1, -6222}, {0x1C81, 0x1C81, 1, -6221}, {0x1C82, 0x1C82, 1, -6212},
    {0x1C83, 0x1C84, 1, -6210}, {0x1C85, 0x1C85, 1, -6211}, {0x1C86, 0x1C86, 1, -6204},
    {0x1C87, 0x1C87, 1, -6180}, {0x1C88, 0x1C88, 1, 35267}, {0x1C90, 0x1CBA, 1, -3008},
    {0x1CBD, 0x1CBF, 1, -3008}, {0x1E00, 0x1E94, 2, 1}, {0x1E9B, 0x1E9B, 1, -58}, {0x1E9E, 0x1E9E, 1, -7615},
    {0x1EA0, 0x1EFE, 2, 1}, {0x1F08, 0x1F0F, 1, -8}, {0x1F18, 0x1F1D, 1, -8}, {0x1F28, 0x1F2F, 1, -8},
    {0x1F38, 0x1F3F, 1, -8}, {0x1F48, 0x1F4D, 1, -8}, {0x1F59, 0x1F5F, 2, -8}, {0x1F68, 0x1F6F, 1, -8},
    {0x1F88, 0x1F8F, 1, -8}, {0x1F98, 0x1F9F, 1, -8}, {0x1FA8, 0x1FAF, 1, -8}, {0x1FB8, 0x1FB9, 1, -8},
    {0x1FBA, 0x1FBB, 1, -74}, {0x1FBC, 0x1FBC, 1, -9}, {0x1FBE, 0x1FBE, 1, -7173}, {0x1FC8, 0x1FCB, 1, -86},
    {0x1FCC, 0x1FCC, 1, -9}, {0x1FD8, 0x1FD9, 1, -8}, {0x1FDA, 0x1FDB, 1, -100}, {0x1FE8, 0x1FE9, 1, -8},
    {0x1FEA, 0x1FEB, 1, -112}, {0x1FEC, 0x1FEC, 1, -7}, {0x1FF8, 0x1FF9, 1, -128}, {0x1FFA, 0x1FFB, 1, -126},
    {0x1FFC, 0x1FFC, 1, -9}, {0x2126, 0x2126, 1, -7517}, {0x212A, 0x212A, 1, -8383},
    {0x212B, 0x212B, 1, -8262}, {0x2132, 0x2132, 1, 28}, {0x2160, 0x216F, 1, 16}, {0x2183, 0x2183, 1, 1},
    {0x24B6, 0x24CF, 1, 26}, {0x2C00, 0x2C2F, 1, 48}, {0x2C60, 0x2C60, 1, 1}, {0x2C62, 0x2C62, 1, -10743},
    {0x2C63, 0x2C63, 1, -3814}, {0x2C64, 0x2C64, 1, -10727}, {0x2C67, 0x2C6B, 2, 1},
    {0x2C6D, 0x2C6D, 1, -10780}, {0x2C6E, 0x2C6E, 1, -10749}, {0x2C6F, 0x2C6F, 1, -10783},
    {0x2C70, 0x2C70, 1, -10782}, {0x2C72, 0x2C72, 1, 1}, {0x2C75, 0x2C75, 1, 1}, {0x2C7E, 0x2C7F, 1, -10815},
    {0x2C80, 0x2CE2, 2, 1}, {0x2CEB, 0x2CED, 2, 1}, {0x2CF2, 0x2CF2, 1, 1}, {0xA640, 0xA66C, 2, 1},
    {0xA680, 0xA69A, 2, 1}, {0xA722, 0xA72E, 2, 1}, {0xA732, 0xA76E, 2, 1}, {0xA779, 0xA77B, 2, 1},
    {0xA77D, 0xA77D, 1, -35332}, {0xA77E, 0xA786, 2, 1}, {0xA78B, 0xA78B, 1, 1}, {0xA78D, 0xA78D, 1, -42280},
    {0xA790, 0xA792, 2, 1}, {0xA796, 0xA7A8, 2, 1}, {0xA7AA, 0xA7AA, 1, -42308}, {0xA7AB, 0xA7AB, 1, -42319},
    {0xA7AC, 0xA7AC, 1, -42315}, {0xA7AD, 0xA7AD, 1, -42305}, {0xA7AE, 0xA7AE, 1, -42308},
    {0xA7B0, 0xA7B0, 1, -42258}, {0xA7B1, 0xA7B1, 1, -42282}, {0xA7B2, 0xA7B2, 1, -42261},
    {0xA7B3, 0xA7B3, 1, 928}, {0xA7B4, 0xA7C2, 2, 1}, {0xA7C4, 0xA7C4, 1, -48}, {0xA7C5, 0xA7C5, 1, -42307},
    {0xA7C6, 0xA7C6, 1, -35384}, {0xA7C7, 0xA7C9, 2, 1}, {0xA7D0, 0xA7D0, 1, 1}, {0xA7D6, 0xA7D8, 2, 1},
    {0xA7F5, 0xA7F5, 1, 1}, {0xAB70, 0xABBF, 1, -38864}, {0xFF21, 0xFF3A, 1, 32}, {0x10400, 0x10427, 1, 40},
    {0x104B0, 0x104D3, 1, 40}, {0x10570, 0x1057A, 1, 39}, {0x1057C, 0x1058A, 1, 39},
    {0x1058C, 0x10592, 1, 39}, {0x10594, 0x10595, 1, 39}, {0x10C80, 0x10CB2, 1, 64},
    {0x118A0, 0x118BF, 1, 32}, {0x16E40, 0x16E5F, 1, 32}, {0x1E900, 0x1E921, 1, 34},
};

// Direct table for U+0000-U+07FF (Latin, Greek, Cyrillic, Armenian, ...), where nearly all folding happens.
constexpr size_t kDirectSize = 0x800;

constexpr std::array<uint16_t, kDirectSize> MakeDirectTable() {
    std::array<uint16_t, kDirectSize> table {};
    for (size_t c = 0; c < kDirectSize; ++c) table[c] = static_cast<uint16_t>(c);
    for (size_t c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<uint16_t>(c + 32);
    for (const TFoldRange& r : kFoldRanges) {
        if (r.First >= kDirectSize) continue;
        for (char32_t c = r.First; c <= r.Last && c < kDirectSize; c += r.Step)
            table[c] = static_cast<uint16_t>(static_cast<int32_t>(c) + r.Delta);
    }
    return table;
}

constexpr std::array<uint16_t, kDirectSize> kDirect = MakeDirectTable();

// Marks a byte that is not part of valid UTF-8: outside the code space, so it matches only itself.
constexpr char32_t kRawByte = 0x110000;

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

inline uint64_t Load8(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    // The hash takes words in little-endian order, the same as byte by byte.
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w;
}

// Lower-cases the ASCII letters of eight ASCII bytes at once.
inline uint64_t FoldAscii8(uint64_t w) {
    const uint64_t geA = w + kOnes * (0x80 - 'A');
    const uint64_t gtZ = w + kOnes * (0x80 - 'Z' - 1);
    return w | (((geA & ~gtZ) & kHighBits) >> 2);
}

inline unsigned char FoldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

// Decodes one code point at p (n bytes left, n > 0) and sets len; an invalid sequence yields
// kRawByte + its first byte with len 1.
inline char32_t Decode(const unsigned char* p, size_t n, size_t& len) {
    char32_t c;
    return DecodeUtf8(p, n, c, len) ? c : kRawByte + p[0];
}

inline char32_t FoldAny(char32_t c) { return c >= kRawByte ? c : FoldCodePoint(c); }

// Writes the folded form of a decoded value: UTF-8 for code points, the byte itself for raw bytes.
inline size_t Encode(char32_t c, unsigned char* out) {
    if (c >= kRawByte) {
        out[0] = static_cast<unsigned char>(c - kRawByte);
        return 1;
    }
    if (c < 0x80) {
        out[0] = static_cast<unsigned char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 4;
}

// Walks a text code point by code point, yielding folded values; ASCII runs can be taken 8 at a time.
struct TFoldCursor {
    const char* P;
    size_t N;
    bool Empty() const { return N == 0; }
    bool Ascii8(uint64_t& w) const {
        if (N < 8) return false;
        w = Load8(P);
        return (w & kHighBits) == 0;
    }
    void Skip8() { P += 8; N -= 8; }
    char32_t Next() {
        size_t len;
        const char32_t c = Decode(reinterpret_cast<const unsigned char*>(P), N, len);
        P += len;
        N -= len;
        return FoldAny(c);
    }
};

// Hash state over the folded byte stream, in little-endian 8-byte words, so the value does not depend
// on how the stream was cut into pieces.
class THashState {
public:
    void Push8(uint64_t w) {
        if (FFill == 0) {
            Mix(w);
        } else {
            Mix(FAcc | (w << (8 * FFill)));
            FAcc = w >> (64 - 8 * FFill);
        }
        FLength += 8;
    }
    void PushByte(unsigned char b) {
        FAcc |= static_cast<uint64_t>(b) << (8 * FFill);
        if (++FFill == 8) {
            Mix(FAcc);
            FAcc = 0;
            FFill = 0;
        }
        ++FLength;
    }
    uint64_t Finish() {
        uint64_t h = FHash ^ FAcc ^ (FLength * 0x9E3779B97F4A7C15ull);
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 33;
        return h;
    }

private:
    void Mix(uint64_t w) {
        FHash = (FHash ^ w) * 0x9E3779B97F4A7C15ull;
        FHash ^= FHash >> 29;
    }
    uint64_t FHash = 0x2545F4914F6CDD1Dull;
    uint64_t FAcc = 0;
    uint64_t FLength = 0;
    unsigned FFill = 0;
};

}  // namespace

char32_t FoldCodePoint(char32_t c) {
    if (c < kDirectSize) return kDirect[c];
    // The last range that starts at or before c.
    const auto* end = std::end(kFoldRanges);
    const auto* it = std::upper_bound(std::begin(kFoldRanges), end, c,
                                      [](char32_t v, const TFoldRange& r) { return v < r.First; });
    if (it == std::begin(kFoldRanges)) return c;
    --it;
    if (c > it->Last || (c - it->First) % it->Step != 0) return c;
    return static_cast<char32_t>(static_cast<int32_t>(c) + it->Delta);
}

namespace {

// Walks the folded UTF-8 of a text: `word` takes eight ASCII bytes at once (folded, as loaded)
// where they come, `byte` every other folded byte.
template <typename Word, typename Byte>
void ForEachFolded(std::string_view text, Word word, Byte byte) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    while (n > 0) {
        if (n >= 8) {
            const uint64_t w = Load8(reinterpret_cast<const char*>(p));
            if ((w & kHighBits) == 0) {
                word(FoldAscii8(w));
                p += 8;
                n -= 8;
                continue;
            }
        }
        if (*p < 0x80) {
            byte(FoldAscii(*p));
            ++p;
            --n;
            continue;
        }
        size_t len;
        const char32_t c = FoldAny(Decode(p, n, len));
        unsigned char buf[4];
        const size_t m = Encode(c, buf);
        for (size_t i = 0; i < m; ++i) byte(buf[i]);
        p += len;
        n -= len;
    }
}

}  // namespace

std::string CaseFold(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    ForEachFolded(
        text,
        [&out](uint64_t w) {
            // The word holds its first byte lowest (see Load8).
            char bytes[8];
            for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(w >> (8 * i));
            out.append(bytes, 8);
        },
        [&out](unsigned char b) { out += static_cast<char>(b); });
    return out;
}

namespace {

// One step of two texts side by side, neither at its end: eight ASCII bytes at once where both have
// them, else one folded character each. False when they differ.
inline bool StepSame(TFoldCursor& x, TFoldCursor& y) {
    uint64_t wx, wy;
    if (x.Ascii8(wx) && y.Ascii8(wy)) {
        if (FoldAscii8(wx) != FoldAscii8(wy)) return false;
        x.Skip8();
        y.Skip8();
        return true;
    }
    return x.Next() == y.Next();
}

}  // namespace

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0) return true;
    TFoldCursor x {a.data(), a.size()};
    TFoldCursor y {b.data(), b.size()};
    while (!x.Empty() && !y.Empty()) {
        if (!StepSame(x, y)) return false;
    }
    return x.Empty() && y.Empty();
}

bool StartsWithText(std::string_view text, std::string_view prefix) {
    TFoldCursor x {text.data(), text.size()};
    TFoldCursor y {prefix.data(), prefix.size()};
    while (!y.Empty()) {
        if (x.Empty() || !StepSame(x, y)) return false;
    }
    return true;
}

int CompareText(std::string_view a, std::string_view b) {
    TFoldCursor x {a.data(), a.size()};
    TFoldCursor y {b.data(), b.size()};
    while (!x.Empty() && !y.Empty()) {
        const char32_t cx = x.Next();
        const char32_t cy = y.Next();
        if (cx != cy) return cx < cy ? -1 : 1;
    }
    if (x.Empty() && y.Empty()) return 0;
    return x.Empty() ? -1 : 1;
}

uint64_t CaseFoldHash(std::string_view text) {
    THashState h;
    ForEachFolded(text, [&h](uint64_t w) { h.Push8(w); }, [&h](unsigned char b) { h.PushByte(b); });
    return h.Finish();
}

}  // namespace qv
