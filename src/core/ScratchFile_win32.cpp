// A private scratch file on Windows: a random name in the temporary folder, created exclusively,
// opened by nobody else (no sharing) and deleted by the system when it is closed.
#include "core/ScratchFile.h"

#include <windows.h>
#include <bcrypt.h>

#include <cstdio>

#include "core/PathText.h"
#include "core/SysInfo.h"
#include "core/WideText_win32.h"

namespace qv {

std::unique_ptr<TFileStream> CreateScratchFile(int& err, const std::string& folder) {
    const std::string dir = AddPathDelim(folder.empty() ? GetTempDir() : folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char bytes[8] = {};
        if (BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
            // No random source: the clock still makes a clash unlikely, and CREATE_NEW harmless.
            const uint64_t v = GetTickCount64() ^ (uint64_t(GetCurrentProcessId()) << 32) ^ static_cast<uint64_t>(attempt);
            for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(v >> (8 * i));
        }
        char name[40];
        std::snprintf(name, sizeof name, "qvscratch-%02x%02x%02x%02x%02x%02x%02x%02x.tmp", bytes[0], bytes[1], bytes[2],
                      bytes[3], bytes[4], bytes[5], bytes[6], bytes[7]);
        const std::wstring path = LongPathW(dir + name);
        HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) return TFileStream::FromHandle(h, err);
        const DWORD e = GetLastError();
        if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) {
            err = static_cast<int>(e);
            return nullptr;
        }
    }
    err = ERROR_FILE_EXISTS;
    return nullptr;
}

}  // namespace qv
