/*
 * Checks conversions between UTF-8 and single-byte code pages, with fixed byte values and with
 * round trips over all 256 bytes. OEM names and Windows-1252 have functions of their own; other
 * pages are chosen by name. The ANSI page is a setting shared between calls, so the last test puts
 * the default back after switching it.
 */
#include "core/CodePages.h"

#include <gtest/gtest.h>

#include <string>

using namespace qv;

TEST(OemNames, ReplaceBytesByTheArchiveTable) {
    EXPECT_EQ(OemNameToUtf8("\x81"), "ü");
    // The literal is split after \xE1 because a hex escape takes in all hex digits that follow,
    // and the next letter, e, is one.
    EXPECT_EQ(OemNameToUtf8("Gr\x81\xE1" "e/\x8E" "rger.txt"), "Grüße/Ärger.txt");
    EXPECT_EQ(OemNameToUtf8("\x15"), "§");
    EXPECT_EQ(OemNameToUtf8("\x9B\x9C\x9D"), "¢£¥");
    EXPECT_EQ(OemNameToUtf8("\xA6\xA7"), "ao");       // ordinal indicators become plain letters
    EXPECT_EQ(OemNameToUtf8("\xB0\xDB\xFF"), "   ");   // box drawing and blocks become blanks
    EXPECT_EQ(OemNameToUtf8("\xF8\xFD\xE6"), "°²µ");
    EXPECT_EQ(OemNameToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
    EXPECT_EQ(OemNameToAnsi("\x81\x15" "A"), "\xFC\xA7" "A");
}

TEST(OemNames, EveryByteGivesValidUtf8) {
    for (int b = 0; b < 256; ++b) {
        const std::string out = OemNameToUtf8(std::string(1, static_cast<char>(b)));
        // A broken sequence or a character outside Windows-1252 would come back as '?', so an
        // unchanged round trip shows the output is valid and representable there.
        EXPECT_EQ(Win1252ToUtf8(Utf8ToWin1252(out)), out) << b;
    }
}

TEST(Win1252, DecodesAndEncodesEveryByte) {
    EXPECT_EQ(Win1252ToUtf8("\x80\x8A\x9F\xA0\xE4\xFF"), "€Š\u0178\u00A0äÿ");
    EXPECT_EQ(Win1252ToUtf8("\x81\x8D\x8F\x90\x9D"), "\u0081\u008D\u008F\u0090\u009D");
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToWin1252(Win1252ToUtf8(byte)), byte) << b;
    }
}

TEST(Win1252, UnrepresentableAndInvalidBecomeQuestionMarks) {
    EXPECT_EQ(Utf8ToWin1252("Passwört€"), "Passw\xF6rt\x80");
    // One '?' stands for a whole character, so the four-byte emoji gives one; the cut-off sequence
    // below gives one for each of its two bytes.
    EXPECT_EQ(Utf8ToWin1252("ж✓😀x"), "???x");
    EXPECT_EQ(Utf8ToWin1252("a\xC3(b\xFF"), "a?(b?");
    EXPECT_EQ(Utf8ToWin1252("\xE2\x82"), "??");  // cut-off sequence
    EXPECT_EQ(Utf8ToWin1252(""), "");
}

TEST(CodePages, OtherCodePagesThroughTheSystemConverter) {
    bool ok = false;
    EXPECT_EQ(CodePageToUtf8("\xC0\xE6", "CP1251", &ok), "Аж");
    EXPECT_TRUE(ok);
    // CP1251 has the euro sign at 0x88 but no ü; a replaced character still counts as success.
    EXPECT_EQ(Utf8ToCodePage("Аж€ü", "CP1251", &ok), "\xC0\xE6\x88?");
    EXPECT_TRUE(ok);
    EXPECT_EQ(Utf8ToCodePage("a\xFF" "b", "ISO-8859-2", &ok), "a?b");
    EXPECT_EQ(CodePageToUtf8("x", "NO-SUCH-CODEPAGE", &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_TRUE(IsKnownCodePage("windows-1252"));
    EXPECT_TRUE(IsKnownCodePage("CP850"));
    EXPECT_FALSE(IsKnownCodePage("NO-SUCH-CODEPAGE"));
}

TEST(CodePages, AnsiCodePageIsSettable) {
    EXPECT_EQ(AnsiCodePage(), "WINDOWS-1252");
    EXPECT_EQ(AnsiToUtf8("\xFC"), "ü");
    EXPECT_FALSE(SetAnsiCodePage("NO-SUCH-CODEPAGE"));
    EXPECT_EQ(AnsiCodePage(), "WINDOWS-1252");
    ASSERT_TRUE(SetAnsiCodePage("CP1251"));
    EXPECT_EQ(AnsiToUtf8("\xFC"), "ь");
    EXPECT_EQ(Utf8ToAnsi("ь"), "\xFC");
    ASSERT_TRUE(SetAnsiCodePage("WINDOWS-1252"));
    EXPECT_EQ(Utf8ToAnsi("ü"), "\xFC");
}
