// qvterminate for Linux: ends the running backup program (see --help).
#include "core/TextFormat.h"
#include "terminate/TerminatorTexts.h"
#include "terminate/Terminator.h"
#include "terminate/Translation.h"

#include <cstdio>
#include <string_view>

using namespace qv;
using namespace qv::terminate;
namespace text = qv::texts::terminator;

// Each branch of the loop returns, so the first argument alone decides: "--help x" prints the help
// and gives 0, "x --help" gives 2. The search for a running instance starts only without
// arguments.
int main(int argc, char** argv) {
    // Must come before the first Tr, since the help text is translated too.
    InitTranslation();
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(Tr(text::kHelp).c_str(), stdout);
            return 0;
        }
        if (argument == "--version") {
            std::fputs("qvterminate " QV_VERSION_TEXT "\n", stdout);
            return 0;
        }
        std::fprintf(stderr, "%s\n", FormatText(Tr(text::kUnknownArgument), argument).c_str());
        return 2;
    }
    TInstanceSystem system;
    return ExitStatus(RunTerminator(system));
}
