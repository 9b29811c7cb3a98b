// The version block (VERSIONINFO resource) of a program file, read with the version calls.
#include "core/VersionInfo.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "core/SysInfo.h"
#include "core/WideText_win32.h"

namespace qv {

namespace {

// The string value `name` of the table `key`; empty when the block has none.
std::string Value(const std::vector<char>& block, const wchar_t* key, const wchar_t* name) {
    wchar_t query[96];
    std::swprintf(query, 96, L"\\StringFileInfo\\%ls\\%ls", key, name);
    void* text = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), query, &text, &length) || !text || length == 0) return {};
    // The length counts characters and may include the terminator.
    std::wstring value(static_cast<const wchar_t*>(text), length);
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    return WideToUtf8(value);
}

}  // namespace

bool ReadVersionInfo(const std::string& fileName, TVersionInfo& info) {
    TWinVersion version;
    GetWinVersion(version);
    if (version.Major < 5) return false;
    info = TVersionInfo{};
    // The version calls load the file as a module and take no extended-length form.
    const std::wstring file = Utf8ToWide(fileName);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0) return false;
    std::vector<char> block(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data())) return false;
    // The first translation: language (low word) and code page (high word) name the string table.
    // Without one no table can be named, and there is nothing to read.
    void* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &translation, &length) || length < 4) return false;
    const auto* words = static_cast<const WORD*>(translation);
    wchar_t key[9];
    std::swprintf(key, 9, L"%04X%04X", words[0], words[1]);
    info.Company = Value(block, key, L"CompanyName");
    info.Description = Value(block, key, L"FileDescription");
    info.Version = Value(block, key, L"FileVersion");
    info.InternalName = Value(block, key, L"InternalName");
    info.Copyright = Value(block, key, L"LegalCopyright");
    info.Comments = Value(block, key, L"Comments");
    return true;
}

}  // namespace qv
