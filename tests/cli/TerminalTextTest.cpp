// Names that would steer a terminal are written as escapes; messages keep their own lines.
#include <gtest/gtest.h>

#include "cli/TerminalText.h"

namespace {

TEST(TerminalSafe, EveryControlBecomesAnEscape) {
    // Some literals are split because a hex escape swallows every hex digit after it. The explicit
    // length keeps the text after the NUL.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain /b/a.txt", "plain /b/a.txt"},
        {"a\x1b[2Jb", "a\\x1b[2Jb"},                     // C0: clear the screen
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"tab\tline\nend\r", "tab\\x09line\\x0aend\\x0d"},
        {"del\x7f", "del\\x7f"},
        {"c1 \xC2\x9b" "31m", "c1 \\u009b31m"},          // C1 CSI as a character
        {"c1 \xC2\x85 next", "c1 \\u0085 next"},
        {"raw \x9b" "31m", "raw \\x9b31m"},              // C1 as a lone byte (not UTF-8)
        {"latin-1 \xFC", "latin-1 \\xfc"},
        {"cut \xE2\x82", "cut \\xe2\\x82"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xC2\xA0", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xC2\xA0"},
        {"back\\slash", "back\\slash"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(qv::TerminalSafe(in), want) << want;
}

// \r\n is one break, and a lone \r or \n is one too. The result ends in a single line break, even
// for empty text.
TEST(TerminalLines, LineBreaksOfAMessageStayLines) {
    EXPECT_EQ(qv::TerminalLines("one\r\ntwo\r\nthree"), "one\ntwo\nthree\n");
    EXPECT_EQ(qv::TerminalLines("a\nb\rc"), "a\nb\nc\n");
    EXPECT_EQ(qv::TerminalLines("ends\r\n"), "ends\n");
    EXPECT_EQ(qv::TerminalLines("x\x1b[1m\r\ny"), "x\\x1b[1m\ny\n");
    EXPECT_EQ(qv::TerminalLines(""), "\n");
}

TEST(YesOrNo, TheWordsOfTheLanguageInUseAndTheEnglishOnes) {
    // An empty answer means yes; nullopt means neither. Case is ignored, but a leading space is
    // not.
    struct Case {
        const char* Answer;
        const char* Yes;
        const char* No;
        std::optional<bool> Said;
    } cases[] = {
        {"", "ja", "nein", true},         {"j", "ja", "nein", true},      {"JA", "ja", "nein", true},
        {"n", "ja", "nein", false},       {"Nein", "ja", "nein", false},  {"y", "ja", "nein", true},
        {"yes", "ja", "nein", true},      {"no", "ja", "nein", false},    {"jein", "ja", "nein", std::nullopt},
        {"o", "oui", "non", true},        {"Oui", "oui", "non", true},    {"non", "oui", "non", false},
        {"x", "yes", "no", std::nullopt}, {" y", "yes", "no", std::nullopt}, {"\xC3\xBC", "\xC3\xBC" "ber", "no", true},
        {"\xC3", "\xC3\xBC" "ber", "no", std::nullopt},
    };
    // The short form is the word's first character, not its first byte, so half of a two-byte
    // letter matches nothing.
    for (const Case& c : cases) EXPECT_EQ(qv::YesOrNo(c.Answer, c.Yes, c.No), c.Said) << c.Answer << " " << c.Yes;
}

}  // namespace
