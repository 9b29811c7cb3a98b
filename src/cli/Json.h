#pragma once
// Just enough JSON for the run's result: strings escaped for any input bytes.
#include <string>
#include <string_view>

namespace qv {

// `text` as a JSON string literal, quotes included. Control characters, quote and backslash are
// escaped; a byte that is not part of valid UTF-8 (file names need not be) is written as the escape
// of a lone surrogate, "\udc80" to "\udcff" for the bytes 0x80 to 0xFF, so the output is plain
// UTF-8 and the exact name can be read back (Python: json.loads, then os.fsencode).
std::string JsonString(std::string_view text);

}  // namespace qv
