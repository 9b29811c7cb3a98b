#pragma once
// The platform half of the translation (Translate.cpp): the library that reads the catalogs.
#include <string>
#include <string_view>

namespace qv {

// Makes the messages locale usable for catalogs (never "C") and selects `langCode` for them
// (empty: keep the environment's choice). False when no usable messages locale could be set.
bool SetMessagesLanguage(std::string_view langCode);

// Makes the catalogs of `domain` in `localeDir` ready for lookups in the language chosen last.
void BindTextDomain(const std::string& domain, const std::string& localeDir);

// After the domains are bound: drops whatever was looked up in an earlier language.
void TranslationsBound();

// The translation of `msgid` (not empty) in `domain`, or nullptr when there is none.
const char* LookUpText(const char* domain, const char* msgid);

}  // namespace qv
