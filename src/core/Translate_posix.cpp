// Selecting the catalog language with glibc's gettext.
#include "core/TranslatePlatform.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qv {

namespace {

bool IsPlainC(const char* name) {
    return !name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

}  // namespace

bool SetMessagesLanguage(std::string_view langCode) {
    // glibc ignores LANGUAGE while the messages locale is "C"; "C.UTF-8" is built into glibc and so
    // exists even on a machine with no locales installed.
    const char* current = std::setlocale(LC_MESSAGES, "");
    bool ok = !IsPlainC(current);
    if (!ok) ok = std::setlocale(LC_MESSAGES, "C.UTF-8") || std::setlocale(LC_MESSAGES, "C.utf8");
    if (!langCode.empty()) ::setenv("LANGUAGE", std::string(langCode).c_str(), 1);
    return ok;
}

}  // namespace qv
