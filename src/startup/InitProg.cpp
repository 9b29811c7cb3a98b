// Program-wide start-up values and the start sequence.
#include "startup/InitProg.h"

#include "core/SysInfo.h"
#include "core/Translate.h"
#include "startup/LangUtils.h"

namespace qv {

namespace {

// Keeps the configuration file name and the language code in function-local statics, which are
// built on first use, and runs the start steps in the order that the language choice at the end
// depends on.
std::string& CfgFileNameValue() {
    static std::string name;
    return name;
}

std::string& LangCodeValue() {
    static std::string code;
    return code;
}

}  // namespace

const std::string& CfgFileName() { return CfgFileNameValue(); }
void SetCfgFileName(const std::string& name) { CfgFileNameValue() = name; }

const std::string& CurrentLangCode() { return LangCodeValue(); }
void SetCurrentLangCode(const std::string& code) { LangCodeValue() = code; }

void InitProg(std::string_view appSubDir, std::string_view cfgName, const std::vector<std::string>& domains,
              const std::vector<std::string>& args) {
    SetAppSubDir(std::string(appSubDir));
    if (!cfgName.empty()) SetCfgFileName(std::string(cfgName));
    for (const std::string& domain : domains) RegisterTextDomain(domain);
    std::string code;
    // Comes last because it builds the configuration path from the folder and name set above. The
    // local `code` can be dropped: SelectLangCode also records it.
    SelectLangCode(args, code);
}

}  // namespace qv
