#pragma once
// The bare shell call's answer for a known folder, which the tests hold our folders against.
// Include it after core/SysInfo.h: the shell's headers define the CSIDL_ names as macros.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "core/WideText_win32.h"

namespace qvtest {

// "" when the system has no such folder.
inline std::string KnownFolder(const KNOWNFOLDERID& id) {
    PWSTR path = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(id, 0, nullptr, &path);
    std::string out = SUCCEEDED(hr) ? qv::WideToUtf8(path) : std::string();
    CoTaskMemFree(path);
    return out;
}

}  // namespace qvtest
