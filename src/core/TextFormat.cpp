// Turning C-style formats into fmt formats.
#include "core/TextFormat.h"

namespace qv {

// Scans the format once, copying text, doubling braces and turning conversions into indexed
// fields: "%2$s {%d}" with two arguments becomes "{1} {{{0}}}". FormatText passes its argument
// count here and hands the result to fmt.
std::string CFormatToFmt(std::string_view cFormat, size_t argCount) {
    std::string out;
    out.reserve(cFormat.size() + 8);
    size_t next = 0;  // index of the next sequential argument
    for (size_t i = 0; i < cFormat.size(); ++i) {
        const char c = cFormat[i];
        if (c == '{' || c == '}') {
            out += c;
            out += c;
            continue;
        }
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 < cFormat.size() && cFormat[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // %[N$][flags][width][.precision][length]conversion
        size_t j = i + 1;
        size_t index = next;
        bool positional = false;
        {
            size_t k = j;
            size_t n = 0;
            // The bound on n rules out overflow; in "%12345$s" it stops before the 5, so no
            // position is taken.
            while (k < cFormat.size() && cFormat[k] >= '0' && cFormat[k] <= '9' && n < 1000) {
                n = n * 10 + static_cast<size_t>(cFormat[k] - '0');
                ++k;
            }
            // Without a '$' the digits are a width, and j stays put for the loops below to skip
            // them. Requiring n > 0 keeps "%0$s" from wrapping the index.
            if (k > j && k < cFormat.size() && cFormat[k] == '$' && n > 0) {
                index = n - 1;
                positional = true;
                j = k + 1;
            }
        }
        // No blank flag: "50 % sur" in a translation is text, not a conversion.
        while (j < cFormat.size() && std::string_view("-+#0").find(cFormat[j]) != std::string_view::npos) ++j;
        while (j < cFormat.size() && ((cFormat[j] >= '0' && cFormat[j] <= '9') || cFormat[j] == '.')) ++j;
        while (j < cFormat.size() && std::string_view("hlLqjzt").find(cFormat[j]) != std::string_view::npos) ++j;
        if (j >= cFormat.size() || std::string_view("sdiuxXcfFeEgGp").find(cFormat[j]) == std::string_view::npos) {
            // Not a conversion we know: keep the text as it stands.
            out += c;
            // Only the '%' is consumed, so braces after it still get doubled.
            continue;
        }
        // Counts even when the argument is missing; positional conversions leave it alone.
        if (!positional) ++next;
        if (index < argCount) {
            out += '{';
            out += std::to_string(index);
            out += '}';
        }
        // Rests on the conversion letter; the loop's ++i steps past it.
        i = j;
    }
    return out;
}

}  // namespace qv
