// Lookups in the message catalogs and the safe filling of translated C-style formats.
#include "core/Translate.h"

#include "core/SysInfo.h"
#include "core/TranslatePlatform.h"

#include <libintl.h>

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

void BindTextDomain(const std::string& domain) {
    const std::string dir = LocaleDir();
    ::bindtextdomain(domain.c_str(), dir.c_str());
    ::bind_textdomain_codeset(domain.c_str(), "UTF-8");
}

}  // namespace

std::string LocaleDir() { return PrgPath() + "locale"; }

bool InitTranslations(std::string_view langCode) {
    const bool ok = SetMessagesLanguage(langCode);
    std::lock_guard lock(gDomainLock);
    for (const std::string& domain : Domains()) BindTextDomain(domain);
    gTranslationsBound = true;
    // Choosing the default domain also tells gettext to drop the translations it has cached.
    ::textdomain(kDomainDefault);
    return ok;
}

void RegisterTextDomain(const std::string& domain) {
    if (domain.empty()) return;
    std::lock_guard lock(gDomainLock);
    std::vector<std::string>& domains = Domains();
    if (std::find(domains.begin(), domains.end(), domain) != domains.end()) return;
    domains.push_back(domain);
    if (gTranslationsBound) BindTextDomain(domain);
}

std::vector<std::string> RegisteredTextDomains() {
    std::lock_guard lock(gDomainLock);
    return Domains();
}

std::string Translate(const char* domain, const char* msgid) {
    // An empty msgid would return the catalog's header.
    if (!msgid || !*msgid) return {};
    const char* text = ::dgettext(domain, msgid);
    return text ? std::string(text) : std::string(msgid);
}

std::string CFormatToFmt(std::string_view cFormat, size_t argCount) {
    std::string out;
    out.reserve(cFormat.size() + 8);
    size_t next = 0;  // index of the next sequential argument
    for (size_t i = 0; i < cFormat.size(); ++i) {
        const char c = cFormat[i];
        if (c == '{' || c == '}') {
            out += c;
            out += c;
            continue;
        }
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 < cFormat.size() && cFormat[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // %[N$][flags][width][.precision][length]conversion
        size_t j = i + 1;
        size_t index = next;
        bool positional = false;
        {
            size_t k = j;
            size_t n = 0;
            while (k < cFormat.size() && cFormat[k] >= '0' && cFormat[k] <= '9' && n < 1000) {
                n = n * 10 + static_cast<size_t>(cFormat[k] - '0');
                ++k;
            }
            if (k > j && k < cFormat.size() && cFormat[k] == '$' && n > 0) {
                index = n - 1;
                positional = true;
                j = k + 1;
            }
        }
        // No blank flag: "50 % sur" in a translation is text, not a conversion.
        while (j < cFormat.size() && std::string_view("-+#0").find(cFormat[j]) != std::string_view::npos) ++j;
        while (j < cFormat.size() && ((cFormat[j] >= '0' && cFormat[j] <= '9') || cFormat[j] == '.')) ++j;
        while (j < cFormat.size() && std::string_view("hlLqjzt").find(cFormat[j]) != std::string_view::npos) ++j;
        if (j >= cFormat.size() || std::string_view("sdiuxXcfFeEgGp").find(cFormat[j]) == std::string_view::npos) {
            // Not a conversion we know: keep the text as it stands.
            out += c;
            continue;
        }
        if (!positional) ++next;
        if (index < argCount) {
            out += '{';
            out += std::to_string(index);
            out += '}';
        }
        i = j;
    }
    return out;
}

}  // namespace qv
