#pragma once
// Run-time translation of the program's English texts through GNU gettext message catalogs.
// Catalogs live in "locale/<lang>/LC_MESSAGES/<domain>.mo" beside the running executable.
#include "core/TextFormat.h"

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The text domains of the program, each a catalog "<domain>.mo": "default" for the windows' and the
// run's texts (and every resource text), "units" for the core utilities' texts, "dialogs" for the
// dialogs' texts.
inline constexpr const char* kDomainDefault = "default";
inline constexpr const char* kDomainUnits = "units";
inline constexpr const char* kDomainDialogs = "dialogs";

// Makes a domain known to the translation. A domain registered after InitTranslations is bound at once.
// "units", "dialogs" and the default domain are always registered.
void RegisterTextDomain(const std::string& domain);
std::vector<std::string> RegisteredTextDomains();

// Where an installed program finds its catalogs, from its own folder: a folder of the program's own
// below share/, since the domain names ("default", "units", "dialogs") are too plain for the shared
// share/locale.
inline constexpr const char* kInstalledLocaleDir = "../share/qvrestore/locale";

// The folder searched for catalogs: "<folder of the running executable>/locale" (the build tree),
// else "<that folder>/../share/qvrestore/locale" (an installed program) when that exists.
std::string LocaleDir();

// Switches the translation to `langCode` ("de", "fr", ...; empty leaves the choice to the environment).
// Works without any installed locale: a "C"/"POSIX" messages locale is replaced by "C.UTF-8",
// because gettext ignores LANGUAGE under "C". Call at start, before other threads run.
// Returns false when no usable messages locale could be set (texts then stay English).
bool InitTranslations(std::string_view langCode);

// The translation of `msgid` in `domain`, UTF-8; the English text itself when there is none.
std::string Translate(const char* domain, const char* msgid);
inline std::string Translate(const char* domain, const std::string& msgid) {
    return Translate(domain, msgid.c_str());
}
// Lookup in the default domain.
inline std::string Translate(const char* msgid) { return Translate(kDomainDefault, msgid); }

// Marks `msgid` as a text of `domain` where it is only picked from a table and translated later
// (scripts/update-catalogs.sh extracts it into that domain's catalog). Returns `msgid`.
constexpr const char* MarkText(const char* /*domain*/, const char* msgid) { return msgid; }

}  // namespace qv
