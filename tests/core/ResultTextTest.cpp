/*
 * Checks how a 32-bit result code becomes a line of text. ResultCodeText splits the code into a
 * severity, a message number and a unit, finds a text for each and joins them; the error formats
 * instead leave a place for a name, which FormatText fills. The plain tests expect English. Those
 * on ResultTextIn choose a language first and expect the same pieces from its catalog.
 */
#include "TranslationFixture.h"
#include "core/ResultText.h"
#include "core/Translate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv;

// Read from the right, 0x1104 is number 04, severity 1 and unit 1: "Could not read from file",
// "Error: " and " (Copy)". Severity 5 in 0x0504 has no text of its own and falls back to "Info: ";
// units 7 and F add nothing. Number 0x14 in 0x4114 is not named, so the whole code is written in
// eight hex digits, and the unit still follows.
TEST(ResultCodeText, ExamplesAndFallbacks) {
    struct Case {
        TResultCode Code;
        const char* Text;
    } cases[] = {
        {0x1104, "Error: Could not read from file (Copy)"},
        {0x620F, "Warning: Timestamp could not be set (Decrypt)"},
        {0x1080, "Info: Terminated by user (Copy)"},
        {0x4114, "Error: Unknown code (00004114) (Zip)"},
        {0x0000, "Info: Unknown code (00000000)"},
        {0x0080, "Info: Terminated by user"},
        {0x0304, "Error(2): Could not read from file"},
        {0x0114, "Error: Unknown code (00000114)"},
        {0x0504, "Info: Could not read from file"},
        {0x7104, "Error: Could not read from file"},
        {0xF104, "Error: Could not read from file"},
        {0x2101, "Error: Could not create file (gzip)"},
        {0x3109, "Error: Corrupt file (gunzip)"},
        {0x510A, "Error: Encryption failed (Encrypt)"},
        {0x0123, "Error: Unsafe file name"},
        {0x4123, "Error: Unsafe file name (Zip)"},
        {0x0213, "Warning: Permissions could not be copied"},
        {0x011D, "Error: Timeout error on copying file via FTP"},
        {0x0124, "Error: Unknown code (00000124)"},
        {0x01FF, "Error: Unknown code (000001FF)"},
        // All 32 bits are written, even those that should be zero.
        {0xABCD0104, "Error: Could not read from file"},
        {0xABCD0181, "Error: Unknown code (ABCD0181)"},
    };
    for (const Case& c : cases) EXPECT_EQ(ResultCodeText(c.Code), c.Text) << std::hex << c.Code;
}

TEST(ResultCodeText, EveryNamedNumberHasItsOwnText) {
    for (TResultCode n : {rcCreateFailed, rcOpenFailed, rcCloseFailed, rcReadFailed, rcWriteFailed, rcAttrFailed,
                          rcLowDiskSpace, rcBadGzipHeader, rcCorruptFile, rcEncryptFailed, rcDecryptFailed,
                          rcVerifyFailed, rcPathTooLong, rcFileNotFound, rcTimeFailed, rcDetailsFailed,
                          rcCopyTimeout, rcNoStream, rcAclFailed, rcFtpRead, rcFtpWrite, rcFtpConnect, rcFtpClosed,
                          rcFtpDataConn, rcFtpTimeout, rcBadZipSignature, rcExtractFailed, rcUnsupportedFormat,
                          rcUnsafeName, rcUserBreak})
        EXPECT_EQ(ResultCodeText(sevError | n).find("Unknown"), std::string::npos) << n;
    // These lie in the gaps between the named numbers or just beside them: 127 and 129 enclose
    // rcUserBreak (0x80), and 36 follows rcUnsafeName (0x23).
    for (TResultCode n : {0u, 20u, 21u, 22u, 23u, 30u, 31u, 36u, 127u, 129u, 255u})
        EXPECT_NE(ResultCodeText(sevError | n).find("Unknown code"), std::string::npos) << n;
}

TEST(ErrorFormats, EnglishTextsFilledWithAName) {
    EXPECT_EQ(OpenErrorFormat(), "Error opening \"%s\"");
    EXPECT_EQ(ReadErrorFormat(), "Error reading from \"%s\"");
    EXPECT_EQ(AttrErrorFormat(), "Error setting attributes of \"%s\"");
    EXPECT_EQ(TimeErrorFormat(), "Error setting timestamp of \"%s\"");
    // The name is put in as it is: a "%s" or "{}" inside it is not taken for another place to
    // fill.
    EXPECT_EQ(FormatText(OpenErrorFormat(), "/b/%s{}.zip"), "Error opening \"/b/%s{}.zip\"");
}

using ResultTextIn = qvtest::TranslatedTest;

TEST_F(ResultTextIn, GermanTranslatesEveryPieceSeparately) {
    UseLanguage("de");
    EXPECT_EQ(ResultCodeText(0x1104), "Fehler: Datei konnte nicht gelesen werden (Kopieren)");
    EXPECT_EQ(ResultCodeText(0x0080), "Hinweis: Vom Benutzer abgebrochen");
    EXPECT_EQ(ResultCodeText(0x620F), "Warnung: Zeitstempel konnte nicht gesetzt werden (Entschlüsseln)");
    EXPECT_EQ(ResultCodeText(0x0304), "Fehler(2): Datei konnte nicht gelesen werden");
    EXPECT_EQ(ResultCodeText(0x4114), "Fehler: Unbekannter Code (00004114) (Zip)");
    EXPECT_EQ(ResultCodeText(0x4123), "Fehler: Unsicherer Dateiname (Zip)");
    EXPECT_EQ(FormatText(OpenErrorFormat(), "a.zip"), "Fehler beim Öffnen von „a.zip“");
}

TEST_F(ResultTextIn, FrenchTakesItsBlanksFromTheCatalog) {
    UseLanguage("fr");
    // The blank before the colon belongs to the translated "Error: ", so the code that joins the
    // pieces must not add or trim blanks.
    EXPECT_EQ(ResultCodeText(0x1104), "Erreur : Impossible de lire le fichier (Copie)");
    EXPECT_EQ(ResultCodeText(0x0114), "Erreur : Code inconnu (00000114)");
    EXPECT_EQ(FormatText(TimeErrorFormat(), "x"), "Erreur lors de la définition de l'horodatage de « x »");
}

TEST_F(ResultTextIn, EveryUnitsTextHasGermanAndFrenchTranslations) {
    // The English bodies of every named number, as the formatter gives them.
    std::vector<std::string> bodies;
    for (TResultCode n = 1; n < 256; ++n) {
        // The bodies have to be collected before UseLanguage is called, because the search for
        // "Unknown code" and the cut after the 6 characters of "Info: " fit the English text only.
        const std::string text = ResultCodeText(n);  // class 0: "Info: " + body
        if (text.find("Unknown code") == std::string::npos) bodies.push_back(text.substr(6));
    }
    // A newly named number changes this count, and its text then needs both translations to pass
    // the loop below.
    ASSERT_EQ(bodies.size(), 30u);
    std::vector<std::string> msgids = {
        "Error: ", "Warning: ", "Error(2): ", "Info: ", " (Copy)", " (Encrypt)", " (Decrypt)",
        "Unknown code (%s)", "Error opening \"%s\"", "Error reading from \"%s\"",
        "Error setting attributes of \"%s\"", "Error setting timestamp of \"%s\"",
    };
    msgids.insert(msgids.end(), bodies.begin(), bodies.end());
    for (const char* lang : {"de", "fr"}) {
        UseLanguage(lang);
        // A missing entry gives the id itself back, so a text that reads the same in a translation
        // would fail too. " (Zip)" stays unchanged in German and is therefore not in the list.
        for (const std::string& id : msgids) EXPECT_NE(Translate(kDomainUnits, id), id) << lang << ": " << id;
    }
}
