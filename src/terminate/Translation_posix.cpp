// Linux: glibc's gettext through the core's translation.
#include "terminate/Translation.h"

#include "core/Translate.h"

namespace qv::terminate {

void InitTranslation() { InitTranslations(""); }

std::string Tr(const char* msgid) { return Translate(kTextDomain, msgid); }

}  // namespace qv::terminate
