#pragma once
// Safe filling of translated C-style formats (fmt does the writing). Needs no translation library,
// so the Windows programs use it as it is.
#include <fmt/core.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// Turns a C-style format ("%s", "%u", "%d", "%1$s", "%%", ...) into an fmt format of plain "{N}" fields.
// Flags, width, precision and length modifiers are dropped: values are written as fmt writes them
// (pass hexadecimal or padded numbers already as text). A conversion whose argument does not exist
// (a faulty translation) becomes empty text and every brace is escaped, so the result is always safe
// to hand to fmt with `argCount` arguments.
std::string CFormatToFmt(std::string_view cFormat, size_t argCount);

// Fills a (translated) C-style format with the given values. Never treats the format as a printf format.
template <typename... Args>
std::string FormatText(std::string_view cFormat, const Args&... args) {
    const std::string f = CFormatToFmt(cFormat, sizeof...(Args));
    return fmt::vformat(f, fmt::make_format_args(args...));
}

}  // namespace qv
