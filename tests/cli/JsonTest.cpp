/*
 * Checks that a string of raw bytes becomes a quoted JSON literal, first against a table of exact
 * spellings, then by having Python parse the literal and turn it back into the same bytes.
 */
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "cli/Json.h"

namespace {

TEST(JsonString, EscapesWhatJsonRequires) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "\"\""},
        {"plain /path/x.txt", "\"plain /path/x.txt\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\dir\\file", "\"C:\\\\dir\\\\file\""},
        {"a\nb\r\tc\b\f", "\"a\\nb\\r\\tc\\b\\f\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\x1b[31m", "\"\\u001b[31m\""},
        {"\x7f", "\"\\u007f\""},
        {"Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80", "\"Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        // Bytes that are not UTF-8 keep their value as lone surrogates.
        {"Latin-1 \xFC", "\"Latin-1 \\udcfc\""},
        {"\xC0\xAF", "\"\\udcc0\\udcaf\""},                           // overlong "/"
        {"\xED\xA0\x80", "\"\\udced\\udca0\\udc80\""},                 // surrogate
        {"\xF4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},       // above U+10FFFF
        {"cut \xE2\x82", "\"cut \\udce2\\udc82\""},                     // sequence cut short
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(qv::JsonString(in), want) << in;
}

TEST(JsonString, EveryByteGivesJsonThatPythonReadsBackExactly) {
    if (!qvtest::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // Two valid characters of 2 and 3 bytes follow the 256 single values, so 261 bytes must come
    // back, and the end must be read as two characters, not as five surrogates.
    all += "\xC3\xA9\xE2\x82\xAC";
    qvtest::TempDir dir;
    qvtest::WriteText(dir / "j.json", "{\"s\": " + qv::JsonString(all) + "}\n");
    std::string out;
    ASSERT_EQ(qvtest::Run("python3 -c 'import json,os,sys; s=json.load(open(sys.argv[1], encoding=\"utf-8\"))[\"s\"]; "
                          "b=os.fsencode(s); print(len(b), b[:256] == bytes(range(256)), s[-2:] == \"\\u00e9\\u20ac\")' " +
                              qvtest::Quote(dir / "j.json"),
                          &out),
              0);
    EXPECT_EQ(out, "261 True True\n");
}

}  // namespace
