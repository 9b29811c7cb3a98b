#pragma once
// The program's texts in the user's language, from the message catalogs of the default domain in
// "locale/<lang>/LC_MESSAGES/" beside the program: glibc's gettext on Linux, the program's own catalog
// reader on Windows.
#include <string>

namespace qv::terminate {

// The text domain (the default domain of the program family: its catalogs ship beside both programs).
inline constexpr const char* kTextDomain = "default";

// Chooses the language (the environment's LANGUAGE, LC_ALL, LC_MESSAGES, LANG; on Windows the user's
// interface language when none is set) and makes the catalogs ready. A missing catalog leaves English.
void InitTranslation();
// The translation of `msgid` (UTF-8), or the English text itself.
std::string Tr(const char* msgid);

}  // namespace qv::terminate
