#pragma once
// The platform half of InitTranslations.
#include <string_view>

namespace qv {

// Makes the messages locale usable for catalogs (never "C") and selects `langCode` for them
// (empty: keep the environment's choice). False when no usable messages locale could be set.
bool SetMessagesLanguage(std::string_view langCode);

}  // namespace qv
