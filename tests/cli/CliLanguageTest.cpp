// The command line's language option, read before the parser.
#include "cli/CliLanguage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv;

// A later option replaces an earlier one, "--" ends the search, and "DE_de.UTF-8" is reduced to
// its lower-case language part "de".
TEST(CliLanguage, TheLastLangOptionBeforeTheEndOfOptions) {
    struct Case {
        std::vector<const char*> Args;
        // Empty stands for no usable code, be it missing, malformed or under another option name.
        const char* Code;
    } cases[] = {
        {{"--lang", "de", "--help"}, "de"},
        {{"files", "--target", "/t", "--lang=fr", "/a"}, "fr"},
        {{"--lang", "DE_de.UTF-8"}, "de"},
        {{"--lang", "de", "--lang=fr"}, "fr"},
        {{"--lang"}, ""},
        {{"--lang", "..", "x"}, ""},
        {{"--lang="}, ""},
        {{"--language", "de"}, ""},
        {{"-l", "de"}, ""},
        {{"files", "--", "--lang", "de"}, ""},
        {{"--lang", "--", "x"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        // The program name goes first, as in main, so the options start at argv[1].
        std::vector<const char*> argv {"qvrestore-cli"};
        argv.insert(argv.end(), c.Args.begin(), c.Args.end());
        std::string shown;
        for (const char* a : c.Args) shown += std::string(a) + " ";
        EXPECT_EQ(CliLangCode(static_cast<int>(argv.size()), argv.data()), c.Code) << shown;
    }
}
