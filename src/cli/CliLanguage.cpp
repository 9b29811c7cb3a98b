// The command line's language: --lang, else the locale.
#include "cli/CliLanguage.h"

#include "core/Translate.h"
#include "startup/LangUtils.h"

#include <string_view>

namespace qv {

std::string CliLangCode(int argc, const char* const* argv) {
    constexpr std::string_view kOption = "--lang";
    std::string code;
    for (int i = 1; i < argc && argv[i]; ++i) {
        const std::string_view arg = argv[i];
        // What follows a lone "--" is an operand, even if it reads --lang.
        if (arg == "--") break;
        if (arg == kOption) {
            // The ++i consumes the value, so a "--" right after --lang is taken as its value and
            // does not end the scan. A --lang at the very end resets the code to "".
            code = i + 1 < argc && argv[i + 1] ? LangCodeFromText(argv[++i]) : std::string();
        } else if (arg.size() > kOption.size() && arg.substr(0, kOption.size() + 1) == "--lang=") {
            // For "--lang=de" the first seven characters match and "de" is left.
            code = LangCodeFromText(arg.substr(kOption.size() + 1));
        }
    }
    return code;
}

void SelectCliLanguage(int argc, const char* const* argv) { InitTranslations(CliLangCode(argc, argv)); }

}  // namespace qv
