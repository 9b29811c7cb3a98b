// Selecting the catalog language and looking texts up with glibc's gettext.
#include "core/TranslatePlatform.h"

#include "core/Translate.h"

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qv {

namespace {

bool IsPlainC(const char* name) {
    return !name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

// The messages locale that the environment names (LC_ALL, LC_MESSAGES, LANG), unless it is "C"/"POSIX".
std::string EnvironmentLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        const std::string text(value);
        if (text == "C" || text == "POSIX" || text.compare(0, 2, "C.") == 0) return {};
        return text;
    }
    return {};
}

}  // namespace

bool SetMessagesLanguage(std::string_view langCode) {
    // glibc ignores LANGUAGE while the messages locale is "C"; "C.UTF-8" is built into glibc and so
    // exists even on a machine with no locales installed.
    const char* current = std::setlocale(LC_MESSAGES, "");
    bool ok = !IsPlainC(current);
    if (!ok) {
        ok = std::setlocale(LC_MESSAGES, "C.UTF-8") || std::setlocale(LC_MESSAGES, "C.utf8");
        // The user's locale is not installed (or is "C"): without a code of our own, keep the language
        // that the environment names, which gettext would otherwise lose with the "C.UTF-8" stand-in.
        const char* language = std::getenv("LANGUAGE");
        if (langCode.empty() && (!language || !*language)) {
            const std::string named = EnvironmentLanguage();
            if (!named.empty()) ::setenv("LANGUAGE", named.c_str(), 1);
        }
    }
    if (!langCode.empty()) ::setenv("LANGUAGE", std::string(langCode).c_str(), 1);
    return ok;
}

void BindTextDomain(const std::string& domain, const std::string& localeDir) {
    ::bindtextdomain(domain.c_str(), localeDir.c_str());
    ::bind_textdomain_codeset(domain.c_str(), "UTF-8");
}

// Choosing the default domain also tells gettext to drop the translations it has cached.
void TranslationsBound() { ::textdomain(kDomainDefault); }

const char* LookUpText(const char* domain, const char* msgid) { return ::dgettext(domain, msgid); }

}  // namespace qv
