#pragma once
// Just enough JSON for the run's result: strings escaped for any input bytes.
#include <string>
#include <string_view>

namespace qv {

// `text` as a JSON string literal, quotes included. Control characters, quote and backslash are
// escaped; bytes that are not valid UTF-8 (file names need not be) become U+FFFD, so the output is
// always valid UTF-8 JSON.
std::string JsonString(std::string_view text);

}  // namespace qv
