#pragma once
// Decoding of one UTF-8 sequence, shared by the case folding and the code-page conversions.
#include <cstddef>
#include <string_view>

namespace qv {

// Decodes the code point at p (n > 0 bytes available). A valid, shortest-form sequence of a scalar
// value sets cp and len and returns true; anything else returns false with len 1.
inline bool DecodeUtf8(const unsigned char* p, size_t n, char32_t& cp, size_t& len) {
    const unsigned char b = p[0];
    len = 1;
    if (b < 0x80) {
        cp = b;
        return true;
    }
    size_t need;
    char32_t c;
    char32_t min;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1; c = b & 0x1F; min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2; c = b & 0x0F; min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3; c = b & 0x07; min = 0x10000;
    } else {
        return false;
    }
    if (n <= need) return false;
    for (size_t i = 1; i <= need; ++i) {
        if ((p[i] & 0xC0) != 0x80) return false;
        c = (c << 6) | (p[i] & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    cp = c;
    len = need + 1;
    return true;
}

// Every sequence of the text is valid, shortest-form UTF-8.
inline bool IsValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0, len = 0; i < text.size(); i += len) {
        char32_t cp;
        if (!DecodeUtf8(p + i, text.size() - i, cp, len)) return false;
    }
    return true;
}

}  // namespace qv
