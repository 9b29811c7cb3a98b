#include "core/CaseFold.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace qv;

TEST(CaseFold, FoldsLettersOfManyScripts) {
    struct Case {
        const char* Text;
        const char* Folded;
    } cases[] = {
        {"ABCxyz09_/.", "abcxyz09_/."},
        {"Äpfel ÖL Über", "äpfel öl über"},
        {"ÀÉÎÕÜÝÞ", "àéîõüýþ"},              // Latin-1 supplement
        {"ĀĂĄĆČĎĐŁŃŒŠŸŽ", "āăąćčďđłńœšÿž"},  // Latin Extended-A (Ÿ folds across blocks)
        {"ΑΒΓΔ ΣΟΦΙΑ σοφιας", "αβγδ σοφια σοφιασ"},  // Greek, final sigma folds to sigma
        {"ДОКУМЕНТЫ Ёж", "документы ёж"},            // Cyrillic
        {"ǅ ǈ", "ǆ ǉ"},                              // title-case digraphs
        {"ẞ ß", "ß ß"},                              // capital sharp s to sharp s (no expansion)
        {"\u212A \u2126 \u017F", "k ω s"},           // Kelvin, Ohm and long s fold to plain letters
        {"ＡＢＣ", "ａｂｃ"},                        // fullwidth
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},    // Deseret, beyond the BMP
        {"İ", "İ"},                                  // dotted capital I has no simple fold
        {"日本語 😀", "日本語 😀"},
    };
    for (const Case& c : cases) EXPECT_EQ(CaseFold(c.Text), c.Folded) << c.Text;
}

TEST(CaseFold, KeepsInvalidBytesAsTheyAre) {
    const std::string bad = "A\xC3(B\xFF\xE2\x82Z\xED\xA0\x80\xC0\xAF";
    EXPECT_EQ(CaseFold(bad), "a\xC3(b\xFF\xE2\x82z\xED\xA0\x80\xC0\xAF");
    EXPECT_TRUE(SameText(bad, CaseFold(bad)));
    // A stray byte never matches a letter it resembles in Latin-1.
    EXPECT_FALSE(SameText("\xC4", "\xC3\xA4"));
}

TEST(SameText, ComparesWithoutRegardToCase) {
    EXPECT_TRUE(SameText("Äpfel", "äpfel"));
    EXPECT_TRUE(SameText("C:/Users/ÖSTERREICH/Dokumente/Bericht.DOCX", "c:/users/österreich/dokumente/bericht.docx"));
    EXPECT_TRUE(SameText("", ""));
    EXPECT_TRUE(SameText("\u212Aelvin", "kELVIN"));  // folds of different byte length
    EXPECT_FALSE(SameText("Äpfel", "Apfel"));
    EXPECT_FALSE(SameText("abc", "abcd"));
    EXPECT_FALSE(SameText("abcdefgh1", "ABCDEFGH2"));
    EXPECT_FALSE(SameText("ss", "ß"));  // simple folding only
    EXPECT_FALSE(SameText("a@", "A`"));  // '@' and '`' are next to the letters: no fold
    EXPECT_FALSE(SameText("[", "{"));
}

TEST(StartsWithText, MatchesPrefixesWithoutRegardToCase) {
    EXPECT_TRUE(StartsWithText("Sub/Dir/File.txt", "sub/dir/"));
    EXPECT_TRUE(StartsWithText("ÜBERSICHT/Ärger.txt", "übersicht/ä"));
    EXPECT_TRUE(StartsWithText("anything", ""));
    EXPECT_TRUE(StartsWithText("\u212A/x", "k"));
    EXPECT_TRUE(StartsWithText("subfolder/a", "SUB"));  // no delimiter needed after the prefix
    EXPECT_FALSE(StartsWithText("sub", "sub/"));
    EXPECT_FALSE(StartsWithText("", "a"));
    EXPECT_FALSE(StartsWithText("Sub/Dir/File.txt", "sub/dix"));
}

TEST(CompareText, OrdersByFoldedText) {
    EXPECT_EQ(CompareText("Apfel", "apfel"), 0);
    EXPECT_LT(CompareText("apfel", "Birne"), 0);
    EXPECT_GT(CompareText("Zebra", "apfel"), 0);
    EXPECT_LT(CompareText("abc", "ABCD"), 0);
    EXPECT_GT(CompareText("Äpfel", "Zebra"), 0);  // by code point
}

TEST(CaseFoldHash, EqualForTextsThatAreSame) {
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"Äpfel", "äpfel"},
        {"BACKUP/SET1/Documents/Report 2026.DOCX", "backup/set1/documents/report 2026.docx"},
        {"\u212A\u212A\u212A\u212Aabcdefghijklmnop", "kkkkABCDEFGHIJKLMNOP"},  // shifts the 8-byte words
        {"x\u017Fabcdefghijklmnopqrstuvwxyz", "XSABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {"ΣΟΦΙΑ/ДОКУМЕНТЫ/ẞ", "σοφια/документы/ß"},
        {"", ""},
    };
    for (const auto& [a, b] : pairs) {
        ASSERT_TRUE(SameText(a, b)) << a;
        EXPECT_EQ(CaseFoldHash(a), CaseFoldHash(b)) << a;
        EXPECT_EQ(CaseFoldHash(a), CaseFoldHash(CaseFold(a))) << a;
    }
    EXPECT_NE(CaseFoldHash("abcdefgh"), CaseFoldHash("abcdefgi"));
    EXPECT_NE(CaseFoldHash("a"), CaseFoldHash(std::string_view("a\0", 2)));
    EXPECT_NE(CaseFoldHash(""), CaseFoldHash(std::string(1, '\0')));
}

// Random texts from a pool of letters with case partners of equal and unequal byte length: every
// comparison must agree with comparing the folded forms, and equal texts must hash alike.
TEST(CaseFoldHash, AgreesWithFoldedFormsOnRandomTexts) {
    const std::vector<std::string> upper = {"A", "Z", "Ä", "Ö", "Ω", "Ж", "\u212A", "\u017F", "ẞ", "ǅ", "/", "1", "\xFF"};
    const std::vector<std::string> lower = {"a", "z", "ä", "ö", "ω", "ж", "k", "s", "ß", "ǆ", "/", "1", "\xFF"};
    std::mt19937 rng(12345);
    for (int round = 0; round < 3000; ++round) {
        std::string a, b;
        const int length = static_cast<int>(rng() % 40);
        for (int i = 0; i < length; ++i) {
            const size_t k = rng() % upper.size();
            a += (rng() & 1) ? upper[k] : lower[k];
            b += (rng() & 1) ? upper[k] : lower[k];
        }
        ASSERT_TRUE(SameText(a, b)) << a << " / " << b;
        ASSERT_EQ(CaseFoldHash(a), CaseFoldHash(b)) << a << " / " << b;
        ASSERT_TRUE(StartsWithText(a, b.substr(0, 0)));
        std::string c = b;
        if (!c.empty()) {
            c[rng() % c.size()] ^= 0x01;
            ASSERT_EQ(SameText(a, c), CaseFold(a) == CaseFold(c)) << a << " / " << c;
            ASSERT_EQ(CompareText(a, c) == 0, CaseFold(a) == CaseFold(c)) << a << " / " << c;
        }
    }
}

TEST(CaseFoldMap, FindsKeysInAnyCaseWithoutBuildingStrings) {
    TCaseFoldMap<int> map;
    map.emplace("Set1/Dokumente/Übersicht.xlsx", 1);
    map.emplace("set1/dokumente/übersicht.XLSX", 2);  // the same key: not inserted
    map.emplace("Set1/Dokumente/Other.xlsx", 3);
    EXPECT_EQ(map.size(), 2u);
    const std::string_view probe = "SET1/DOKUMENTE/ÜBERSICHT.xlsx";
    const auto it = map.find(probe);
    ASSERT_NE(it, map.end());
    EXPECT_EQ(it->second, 1);
    EXPECT_EQ(map.count(std::string_view("set1/dokumente/other.XLSX")), 1u);
    EXPECT_EQ(map.find(std::string_view("set1/dokumente/nothing")), map.end());

    TCaseFoldSet set {"Äpfel", "äpfel", "Birne"};
    EXPECT_EQ(set.size(), 2u);
}

TEST(FoldCodePoint, SinglePoints) {
    EXPECT_EQ(FoldCodePoint(U'A'), U'a');
    EXPECT_EQ(FoldCodePoint(U'a'), U'a');
    EXPECT_EQ(FoldCodePoint(U'\u00B5'), U'\u03BC');  // micro sign to Greek mu
    EXPECT_EQ(FoldCodePoint(U'\u0130'), U'\u0130');
    EXPECT_EQ(FoldCodePoint(U'\u0131'), U'\u0131');  // dotless i stays
    EXPECT_EQ(FoldCodePoint(U'\u10A0'), U'\u2D00');  // Georgian
    EXPECT_EQ(FoldCodePoint(U'\U0001E900'), U'\U0001E922');  // Adlam
    EXPECT_EQ(FoldCodePoint(U'\U0010FFFF'), U'\U0010FFFF');
}
