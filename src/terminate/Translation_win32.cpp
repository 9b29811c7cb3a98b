// Windows: no gettext library; the catalogs are read by the program's own .mo reader.
#include "terminate/Translation.h"

#include "core/MoCatalog.h"

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

namespace qv::terminate {

namespace {

std::optional<TMoCatalog>& Catalog() {
    static std::optional<TMoCatalog> catalog;
    return catalog;
}

std::filesystem::path ProgramFolder() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0) return {};
        if (n < name.size()) {
            name.resize(n);
            return std::filesystem::path(name).parent_path();
        }
        name.resize(name.size() * 2);
    }
}

std::string Variable(const wchar_t* name) {
    wchar_t value[256];
    const DWORD n = GetEnvironmentVariableW(name, value, 256);
    if (n == 0 || n >= 256) return {};
    // Language codes are ASCII; anything else names no catalog.
    std::string out;
    for (DWORD i = 0; i < n; ++i) {
        if (value[i] > 0x7F) return {};
        out += static_cast<char>(value[i]);
    }
    return out;
}

// As gettext does: the first of the variables that is set; else the user's interface language ("de_DE").
std::string LanguageList() {
    for (const wchar_t* name : {L"LANGUAGE", L"LC_ALL", L"LC_MESSAGES", L"LANG"})
        if (std::string value = Variable(name); !value.empty()) return value;
    const LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
    wchar_t language[16] = {}, country[16] = {};
    if (!GetLocaleInfoW(locale, LOCALE_SISO639LANGNAME, language, 16)) return {};
    std::string out;
    for (const wchar_t* c = language; *c; ++c) out += static_cast<char>(*c);
    if (GetLocaleInfoW(locale, LOCALE_SISO3166CTRYNAME, country, 16) && *country) {
        out += '_';
        for (const wchar_t* c = country; *c; ++c) out += static_cast<char>(*c);
    }
    return out;
}

}  // namespace

void InitTranslation() {
    Catalog() = LoadCatalog(ProgramFolder() / "locale", CatalogLanguages(LanguageList()), kTextDomain);
}

std::string Tr(const char* msgid) {
    if (Catalog() && msgid && *msgid)
        if (const auto text = Catalog()->Find(msgid)) return std::string(*text);
    return msgid ? std::string(msgid) : std::string();
}

}  // namespace qv::terminate
