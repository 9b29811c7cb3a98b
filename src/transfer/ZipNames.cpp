/*
 * Turns the stored name bytes of a zip entry into relative UTF-8 paths and recognises folder
 * entries.
 */
#include "transfer/ZipNames.h"

#include "core/CodePages.h"
#include "core/SafeName.h"
#include "core/Utf8.h"
#include "transfer/ZipFormat.h"

namespace qv {

std::string DecodeZipName(const std::string& raw, uint16_t gpFlag, uint16_t versionMadeBy) {
    // The high byte is the host: 0x031E >> 8 gives 3.
    const bool utf8 = (gpFlag & ZipFlagUtf8) || ((versionMadeBy >> 8) == ZipHostUnix && IsValidUtf8(raw));
    return ToNativeRelative(utf8 ? raw : OemNameToUtf8(raw));
}

bool IsZipDirName(const std::string& raw) { return !raw.empty() && (raw.back() == '/' || raw.back() == '\\'); }

}  // namespace qv
