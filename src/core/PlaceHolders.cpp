// Expansion of the placeholder tokens. A value is computed only when its token occurs.
#include "core/PlaceHolders.h"

#include "core/PathText.h"
#include "core/SysInfo.h"

namespace qv {

namespace {

using TValue = std::string (*)();

struct TToken {
    std::string_view Name;  // lower case
    TValue Value;
};

std::string Folder(int csidl) { return GetSpecialFolder(csidl); }

std::string ProgramFolder() {
    std::string path = PrgPath();
    if (path.size() > 1 && path.back() == PathDelim) path.pop_back();
    return path;
}

std::string Empty() { return {}; }

// The first table, then the second; "%username%" and "%computername%" come before "%user%" and "%computer%".
const TToken kTokens[] = {
    {"%perspath%", [] { return Folder(CSIDL_PERSONAL); }},
    {"%apppath%", [] { return Folder(CSIDL_APPDATA); }},
    {"%profile%", [] { return GetProfileDir(); }},
    {"%desktop%", [] { return Folder(CSIDL_DESKTOP); }},
    {"%favorites%", [] { return Folder(CSIDL_FAVORITES); }},
    {"%progfiles%", [] { return Folder(CSIDL_PROGRAM_FILES); }},
    {"%progpath%", ProgramFolder},
    {"%username%", GetLogonUserName},
    {"%computername%", GetLocalComputerName},
    {"%user%", Empty},
    {"%computer%", Empty},

    {"%appdata%", [] { return Folder(CSIDL_APPDATA); }},
    {"%localappdata%", [] { return Folder(CSIDL_LOCAL_APPDATA); }},
    {"%allusersprofile%", GetAllUsersDir},
    {"%public%", GetPublicDir},
    {"%programfiles%", [] { return Folder(CSIDL_PROGRAM_FILES); }},
    {"%commonprogramfiles%", [] { return Folder(CSIDL_PROGRAM_FILES_COMMON); }},
    {"%programfiles(x86)%", [] { return Folder(CSIDL_PROGRAM_FILESX86); }},
    {"%commonprogramfiles(x86)%", [] { return Folder(CSIDL_PROGRAM_FILES_COMMONX86); }},
    {"%programdata%", GetAllUsersDir},
};

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Position of `token` (lower case) in `text` at or after `from`, ASCII letters compared without case.
size_t FindToken(const std::string& text, std::string_view token, size_t from) {
    if (token.size() > text.size()) return std::string::npos;
    for (size_t i = from; i + token.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < token.size() && Lower(text[i + k]) == token[k]) ++k;
        if (k == token.size()) return i;
    }
    return std::string::npos;
}

}  // namespace

std::string ExpandPlaceholders(std::string_view text) {
    std::string result(text);
    if (result.find('%') == std::string::npos) return result;
    for (const TToken& token : kTokens) {
        size_t at = FindToken(result, token.Name, 0);
        if (at == std::string::npos) continue;
        const std::string value = token.Value();
        while (at != std::string::npos) {
            result.replace(at, token.Name.size(), value);
            // A value is not searched again for the same token, so a value holding it cannot loop.
            at = FindToken(result, token.Name, at + value.size());
        }
    }
    return result;
}

}  // namespace qv
