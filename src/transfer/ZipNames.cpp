#include "transfer/ZipNames.h"

#include "core/CodePages.h"
#include "core/SafeName.h"
#include "transfer/ZipFormat.h"

namespace qv {

std::string DecodeZipName(const std::string& raw, uint16_t gpFlag) {
    std::string text = (gpFlag & ZipFlagUtf8) ? raw : OemNameToUtf8(raw);
    return ToNativeRelative(text);
}

bool IsZipDirName(const std::string& raw) { return !raw.empty() && (raw.back() == '/' || raw.back() == '\\'); }

}  // namespace qv
