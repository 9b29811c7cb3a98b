/*
 * Checks the path of a message from catalog lookup to finished text: Translate finds the text for
 * a domain in the current language, CFormatToFmt turns its C-style conversions into numbered brace
 * fields, and FormatText fills in the values. The language is state of the whole process, set by
 * InitTranslations, so tests that change it go back to English at the end. The German and French
 * cases need the catalogs that the build puts beside the test binary.
 */
#include "TranslationFixture.h"
#include "core/SysInfo.h"
#include "core/Translate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

using namespace qv;

TEST(CFormatToFmt, ConvertsConversionsAndEscapesBraces) {
    struct Case {
        const char* Format;
        // The number of values the program passes. Positions count from 1 in C and from 0 in the
        // result, so "%2$s" becomes {1}; flags, width and precision are dropped. In "50 % sur %s"
        // the "% s" could be read as a conversion with a space flag, yet it stays text.
        size_t Args;
        const char* Expected;
    } cases[] = {
        {"Unknown code (%s)", 1, "Unknown code ({0})"},
        {"%u of %u files copied (%s of %s)", 4, "{0} of {1} files copied ({2} of {3})"},
        {"%2$s before %1$s", 2, "{1} before {0}"},
        {"100%% done", 0, "100% done"},
        {"{braces} %s }", 1, "{{braces}} {0} }}"},
        {"%-10s|%08lu|%.2f", 3, "{0}|{1}|{2}"},
        {"a lone % stays, so does %q", 0, "a lone % stays, so does %q"},
        {"trailing %", 0, "trailing %"},
        {"50 % sur %s", 1, "50 % sur {0}"},
        // A translation that names more values than the program passes loses the extra ones.
        {"%s and %s", 1, "{0} and "},
        {"%3$s", 2, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CFormatToFmt(c.Format, c.Args), c.Expected) << c.Format;
}

TEST(FormatText, FillsFormatsSafely) {
    // Inserted values are not scanned again, so braces and percent signs in a file name come out
    // as they are.
    EXPECT_EQ(FormatText("Error opening \"%s\"", "a{0}%s.txt"), "Error opening \"a{0}%s.txt\"");
    EXPECT_EQ(FormatText("%u files copied", 12u), "12 files copied");
    EXPECT_EQ(FormatText("%2$s / %1$s", "one", "two"), "two / one");
    // Missing values become empty, which leaves the three spaces, and "%n" stays text instead of
    // acting as it does in printf.
    EXPECT_EQ(FormatText("%s %s %s %n", "x"), "x   %n");
}

TEST(Translate, EnglishWithoutInitialisationAndEmptyMsgid) {
    EXPECT_EQ(Translate(kDomainUnits, "Could not read from file"), "Could not read from file");
    // In gettext catalogs the empty msgid holds the header, which must not appear as a
    // translation.
    EXPECT_EQ(Translate(kDomainUnits, ""), "");
    EXPECT_EQ(Translate(kDomainUnits, "no such text in any catalog"), "no such text in any catalog");
}

TEST(Translate, LocaleDirIsBesideTheExecutable) {
    EXPECT_EQ(LocaleDir(), PrgPath() + "locale");
    struct stat st {};
    EXPECT_EQ(::stat((LocaleDir() + "/de/LC_MESSAGES/units.mo").c_str(), &st), 0)
        << "the build puts the catalogs beside the test binary";
}

TEST(Translate, DefaultDomainsAreRegisteredAndMoreCanBe) {
    auto domains = RegisteredTextDomains();
    for (const char* d : {kDomainDefault, kDomainUnits, kDomainDialogs})
        EXPECT_NE(std::find(domains.begin(), domains.end(), d), domains.end()) << d;
    RegisterTextDomain("extra");
    RegisterTextDomain("extra");
    // The first list is a copy, so it is fetched again to see the new domain; registering it twice
    // must leave one entry.
    domains = RegisteredTextDomains();
    EXPECT_EQ(std::count(domains.begin(), domains.end(), "extra"), 1);
}

using TranslateIn = qvtest::TranslatedTest;

TEST_F(TranslateIn, GermanWithNoLocaleVariables) {
    UseLanguage("de");
    EXPECT_EQ(Translate(kDomainUnits, "Could not read from file"), "Datei konnte nicht gelesen werden");
    EXPECT_EQ(Translate(kDomainUnits, "Encryption failed"), "Verschlüsselung fehlgeschlagen");
    // A domain without a German catalog leaves the text English.
    EXPECT_EQ(Translate("extra", "Could not read from file"), "Could not read from file");
}

TEST_F(TranslateIn, SwitchingLanguageTakesEffectAtOnce) {
    UseLanguage("de");
    EXPECT_EQ(Translate(kDomainUnits, "Corrupt file"), "Beschädigte Datei");
    UseLanguage("fr");
    EXPECT_EQ(Translate(kDomainUnits, "Corrupt file"), "Fichier endommagé");
    // UseLanguage also asserts that InitTranslations succeeds, so a language without catalogs is
    // no error.
    UseLanguage("sv");  // no Swedish catalogs: English
    EXPECT_EQ(Translate(kDomainUnits, "Corrupt file"), "Corrupt file");
}

TEST_F(TranslateIn, RegionalCodeFallsBackToLanguage) {
    UseLanguage("de_AT");
    EXPECT_EQ(Translate(kDomainUnits, "Path too long"), "Pfad zu lang");
}

TEST(TranslateEnvironment, UninstalledLocaleStillNamesTheLanguage) {
    qvtest::ScopedEnv env;
    // These variables take precedence over LANG in gettext and would hide the value under test.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) env.Unset(name);
    env.Set("LANG", "fr_FR.UTF-8@nonexistent");  // never installed
    // An empty code takes the language from the environment; here "fr" is found although the
    // locale itself does not exist.
    ASSERT_TRUE(InitTranslations(""));
    EXPECT_EQ(Translate(kDomainUnits, "Path too long"), "Chemin trop long");
    // This test has no fixture to switch back to English for the tests after it.
    InitTranslations("en");
}
