// Windows has no gettext library: the catalogs are read by the program's own .mo reader, one per
// domain, in the language chosen at start.
#include "core/TranslatePlatform.h"

#include <windows.h>

#include <map>
#include <mutex>
#include <optional>

#include "core/MoCatalog.h"
#include "core/WideText_win32.h"

namespace qv {

namespace {

std::mutex gLock;
std::string gLanguages;  // a gettext language list: "de", "de_AT:fr"
std::map<std::string, std::optional<TMoCatalog>, std::less<>> gCatalogs;

std::string Variable(const wchar_t* name) {
    wchar_t value[256];
    const DWORD n = GetEnvironmentVariableW(name, value, 256);
    if (n == 0 || n >= 256) return {};
    return WideToUtf8(std::wstring_view(value, n));
}

// As gettext does: the first of the variables that is set; else the user's interface language
// ("de_DE").
std::string EnvironmentLanguages() {
    for (const wchar_t* name : {L"LANGUAGE", L"LC_ALL", L"LC_MESSAGES", L"LANG"})
        if (std::string value = Variable(name); !value.empty()) return value;
    const LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
    wchar_t language[16] = {}, country[16] = {};
    if (!GetLocaleInfoW(locale, LOCALE_SISO639LANGNAME, language, 16)) return {};
    std::string out = WideToUtf8(language);
    if (GetLocaleInfoW(locale, LOCALE_SISO3166CTRYNAME, country, 16) && *country) out += "_" + WideToUtf8(country);
    return out;
}

}  // namespace

bool SetMessagesLanguage(std::string_view langCode) {
    std::lock_guard lock(gLock);
    gLanguages = langCode.empty() ? EnvironmentLanguages() : std::string(langCode);
    gCatalogs.clear();
    return true;
}

void BindTextDomain(const std::string& domain, const std::string& localeDir) {
    std::string languages;
    {
        std::lock_guard lock(gLock);
        languages = gLanguages;
    }
    std::optional<TMoCatalog> catalog =
        LoadCatalog(std::filesystem::path(Utf8ToWide(localeDir)), CatalogLanguages(languages), domain);
    std::lock_guard lock(gLock);
    gCatalogs.insert_or_assign(domain, std::move(catalog));
}

void TranslationsBound() {}

const char* LookUpText(const char* domain, const char* msgid) {
    std::lock_guard lock(gLock);
    const auto it = gCatalogs.find(std::string_view(domain));
    if (it == gCatalogs.end() || !it->second) return nullptr;
    // The catalog's strings end in NUL and stay where they are while it is loaded.
    const std::optional<std::string_view> text = it->second->Find(msgid);
    return text ? text->data() : nullptr;
}

}  // namespace qv
