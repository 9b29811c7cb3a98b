// The text domains of the program and the lookups in their catalogs (the library that reads them is
// the platform half, Translate_posix.cpp / Translate_win32.cpp).
#include "core/Translate.h"

#include "core/FileSystem.h"
#include "core/SysInfo.h"
#include "core/TranslatePlatform.h"

#include <algorithm>
#include <mutex>

namespace qv {

namespace {

std::mutex gDomainLock;

std::vector<std::string>& Domains() {
    static std::vector<std::string> domains {kDomainDefault, kDomainUnits, kDomainDialogs};
    return domains;
}

// Set by InitTranslations: later registrations are bound at once.
bool gTranslationsBound = false;

}  // namespace

std::string LocaleDir() {
    // Beside the program in the build tree; below share/ when installed (bin/ and share/ side by side).
    const std::string besides = PrgPath() + "locale";
    if (LongDirectoryExists(besides, true)) return besides;
    const std::string installed = PrgPath() + kInstalledLocaleDir;
    return LongDirectoryExists(installed, true) ? installed : besides;
}

bool InitTranslations(std::string_view langCode) {
    const bool ok = SetMessagesLanguage(langCode);
    std::lock_guard lock(gDomainLock);
    for (const std::string& domain : Domains()) BindTextDomain(domain, LocaleDir());
    gTranslationsBound = true;
    TranslationsBound();
    return ok;
}

void RegisterTextDomain(const std::string& domain) {
    if (domain.empty()) return;
    std::lock_guard lock(gDomainLock);
    std::vector<std::string>& domains = Domains();
    if (std::find(domains.begin(), domains.end(), domain) != domains.end()) return;
    domains.push_back(domain);
    if (gTranslationsBound) BindTextDomain(domain, LocaleDir());
}

std::vector<std::string> RegisteredTextDomains() {
    std::lock_guard lock(gDomainLock);
    return Domains();
}

std::string Translate(const char* domain, const char* msgid) {
    // An empty msgid would return the catalog's header.
    if (!msgid || !*msgid) return {};
    const char* text = LookUpText(domain, msgid);
    return text ? std::string(text) : std::string(msgid);
}

}  // namespace qv
