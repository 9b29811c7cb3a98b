/*
 * Escapes control characters and broken UTF-8 before text reaches a terminal, and reads typed
 * yes/no answers. Multi-line text is split at its line breaks first and each piece is then
 * escaped, because the escaping treats a line break as one more control byte. Answers are compared
 * through case folding.
 */
#include "cli/TerminalText.h"

#include <cstdint>

#include "core/CaseFold.h"
#include "core/Utf8.h"

namespace qv {

namespace {

// Goes from the highest digit down at a fixed width: 0x9b with 4 digits takes shifts 12, 8, 4, 0
// and gives 009b.
void AppendHex(std::string& out, const char* lead, uint32_t value, int digits) {
    static const char kHex[] = "0123456789abcdef";
    out += lead;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

}  // namespace

std::string TerminalSafe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            AppendHex(out, "\\x", c, 2);
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        char32_t cp = 0;
        size_t n = 0;
        // On failure only one byte is consumed, so valid text right after a broken byte is still
        // decoded.
        if (!DecodeUtf8(reinterpret_cast<const unsigned char*>(text.data()) + i, text.size() - i, cp, n)) {
            AppendHex(out, "\\x", c, 2);
            ++i;
        } else if (cp >= 0x80 && cp <= 0x9F) {
            // U+009B arrives as the two bytes C2 9B; both are skipped together.
            AppendHex(out, "\\u", static_cast<uint32_t>(cp), 4);
            i += n;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string TerminalLines(std::string_view text) {
    std::string out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        out += TerminalSafe(text.substr(start, end - start));
        out += '\n';
        if (end == text.size()) break;
        // "\r\n" is one line break.
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
        // A break at the very end adds no empty line: "a\n" gives one line, while an empty text
        // still gives "\n".
        if (start == text.size()) break;
    }
    return out;
}

namespace {

// The word itself or its first character (a whole UTF-8 sequence).
bool AnswersWith(std::string_view answer, std::string_view word) {
    if (word.empty()) return false;
    // Counts in the continuation bytes, so a two-byte first letter is compared whole.
    size_t first = 1;
    while (first < word.size() && (static_cast<unsigned char>(word[first]) & 0xC0) == 0x80) ++first;
    return SameText(answer, word) || SameText(answer, word.substr(0, first));
}

}  // namespace

// The given words go before the English ones: with noWord "yok", "y" means no.
std::optional<bool> YesOrNo(std::string_view answer, std::string_view yesWord, std::string_view noWord) {
    if (answer.empty()) return true;
    if (AnswersWith(answer, yesWord)) return true;
    if (AnswersWith(answer, noWord)) return false;
    if (AnswersWith(answer, "yes")) return true;
    if (AnswersWith(answer, "no")) return false;
    return std::nullopt;
}

}  // namespace qv
