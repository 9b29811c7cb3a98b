#pragma once
// Case-insensitive comparison and hashing of UTF-8 text, without locale dependence.
// Letters are folded by the simple (one code point to one code point) case folding of Unicode,
// so "Äpfel" equals "äpfel" and "ΣΟΦΙΑ" equals "σοφια". Bytes that are not valid UTF-8 are kept
// as they are and only ever match themselves.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace qv {

// The simple case folding of one code point (mostly its lower-case form).
char32_t FoldCodePoint(char32_t c);

// The folded form of a text; two texts are equal without regard to case when their folded forms are.
std::string CaseFold(std::string_view text);

bool SameText(std::string_view a, std::string_view b);
// True when `text` begins with `prefix`, compared without regard to case.
bool StartsWithText(std::string_view text, std::string_view prefix);
// Orders by folded code points: negative, 0 or positive.
int CompareText(std::string_view a, std::string_view b);

// A hash of the folded text: SameText(a, b) implies CaseFoldHash(a) == CaseFoldHash(b).
uint64_t CaseFoldHash(std::string_view text);

// Hasher and key equality for unordered containers keyed case-insensitively; both accept
// std::string_view for lookups without building a std::string.
struct CaseFoldHasher {
    using is_transparent = void;
    // Deliberately not noexcept: libstdc++ then keeps each key's hash in its node instead of hashing the
    // keys again while it walks a bucket (twice as fast lookups in a map of a million paths).
    size_t operator()(std::string_view text) const { return static_cast<size_t>(CaseFoldHash(text)); }
};
struct CaseFoldEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return SameText(a, b); }
};

template <typename TValue>
using TCaseFoldMap = std::unordered_map<std::string, TValue, CaseFoldHasher, CaseFoldEqual>;
using TCaseFoldSet = std::unordered_set<std::string, CaseFoldHasher, CaseFoldEqual>;

}  // namespace qv
