#include "cli/Json.h"

#include <cstdint>

#include "core/Utf8.h"

namespace qv {

std::string JsonString(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<uint8_t>(text[i]);
        switch (c) {
        case '"': out += "\\\""; ++i; continue;
        case '\\': out += "\\\\"; ++i; continue;
        case '\b': out += "\\b"; ++i; continue;
        case '\f': out += "\\f"; ++i; continue;
        case '\n': out += "\\n"; ++i; continue;
        case '\r': out += "\\r"; ++i; continue;
        case '\t': out += "\\t"; ++i; continue;
        default: break;
        }
        if (c < 0x20 || c == 0x7F) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
            ++i;
            continue;
        }
        char32_t cp = 0;
        size_t n = 0;
        if (!DecodeUtf8(reinterpret_cast<const unsigned char*>(text.data()) + i, text.size() - i, cp, n)) {
            // A byte that is not UTF-8 keeps its value as a lone low surrogate (U+DC80..U+DCFF, the
            // form Python's "surrogateescape" reads back to the byte), so a name stays exact.
            out += "\\udc";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
            ++i;
            continue;
        }
        out.append(text.substr(i, n));
        i += n;
    }
    out += '"';
    return out;
}

}  // namespace qv
