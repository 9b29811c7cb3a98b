// A restore run in German and French: questions, summary, error lines and password prompts come
// from the catalogs, and the run's formats are filled safely.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RestoreTestUtil.h"
#include "core/TranslationFixture.h"
#include "core/Translate.h"
#include "restore/RestoreTexts.h"

using namespace qv;
using namespace qvtest;

namespace {

// Runs one restore job per language on a fake frontend and compares what it recorded with the
// literal texts of a table. The fixture joins the language switch with the job; NextRun clears the
// recordings between runs, so that a count such as one question belongs to the latest run alone.
// The language is chosen before the job starts, and the source files are made once and shared by
// both languages. A second test fills the formats directly, without running a job.
struct TRunTexts {
    const char* Lang;
    const char* CreateQuestion;
    const char* Summary;  // 1 copied, 1 error
    const char* ErrorLine;
    const char* ReasonStart;
    // The prompt is compared by its start and its end; what stands between them is left open.
    const char* PromptStart;
    const char* PromptEnd;
};

const TRunTexts kRunTexts[] = {
    {"de", "Zielverzeichnis nicht gefunden - erstellen?", "1 Dateien kopiert - 1 Fehler",
     "Fehler beim Wiederherstellen der Datei: ", "   Fehler: ",
     "Zum Wiederherstellen der verschlüsselten Datei:\r\n", "\r\nwird ein Passwort benötigt!"},
    {"fr", "Dossier de destination introuvable - le créer ?", "1 fichiers copiés - 1 erreurs",
     "Erreur lors de la restauration du fichier : ", "   Erreur : ", "La restauration du fichier chiffré :\r\n",
     "\r\nnécessite un mot de passe !"},
};

struct TranslatedRun : TranslatedTest, TJobFixture {
    TranslatedRun() { Fe.Mode = TRestoreMode::rmFiles; }
    // A new run over the same frontend, with what the last one recorded cleared.
    void NextRun(const std::string& target, std::vector<std::string> files) {
        Fe.Target = target;
        Fe.Files = std::move(files);
        Fe.Questions.clear();
        Fe.Prompts.clear();
        Fe.Infos.clear();
        Fe.Errors.clear();
        // If this stayed true, the check in the second language could pass on the first language's
        // summary.
        Fe.SummaryShown = false;
        Fe.SummaryInfo.clear();
        Fe.SummaryDetails.clear();
    }
};

std::string Shown(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return "\"" + out + "\"";
}

bool EndsWith(const std::string& s, const std::string& end) {
    // The size test comes first: for a text shorter than the end the subtraction would wrap around
    // and compare would throw.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

TEST_F(TranslatedRun, QuestionsSummaryErrorLinesAndPromptInTheChosenLanguage) {
    const auto plain = Data(40000, 7);
    WriteAll(Tmp / "plain", plain);
    MakeGz(Tmp / "plain", S("bad.gz"));
    // A gzip file ends with four checksum bytes and four length bytes, so size - 6 hits the
    // checksum and leaves the packed data whole.
    auto bytes = ReadAll(S("bad.gz"));
    bytes[bytes.size() - 6] ^= 0xFF;  // trailer CRC
    WriteAll(S("bad.gz"), bytes);
    Put("ok.txt", plain);
    MakeEnc(Tmp / "plain", S("a.enc"), "secret");

    for (const TRunTexts& l : kRunTexts) {
        SCOPED_TRACE(l.Lang);
        UseLanguage(l.Lang);
        // Each language needs a folder that does not exist yet; in a shared one the second pass
        // would have nothing to ask about.
        const std::string target = Tmp / (std::string("new-") + l.Lang);
        NextRun(target, {S("bad.gz"), S("ok.txt")});
        ASSERT_TRUE(Job.Start());
        ASSERT_EQ(Fe.Questions.size(), 1u) << Fe.Dump();
        EXPECT_EQ(Fe.Questions[0], l.CreateQuestion);
        ASSERT_TRUE(Fe.SummaryShown) << Fe.Dump();
        EXPECT_EQ(Fe.SummaryInfo, l.Summary);
        // The failed file takes two lines, its path and the reason; ok.txt adds none.
        ASSERT_EQ(Fe.SummaryDetails.size(), 2u) << Fe.Dump();
        EXPECT_EQ(Fe.SummaryDetails[0], l.ErrorLine + S("bad.gz"));
        EXPECT_EQ(Fe.SummaryDetails[1].rfind(l.ReasonStart, 0), 0u) << Fe.SummaryDetails[1];

        // An encrypted file asks for its password; Cancel ends the run.
        NextRun(target, {S("a.enc")});
        (void)Job.Start();
        ASSERT_EQ(Fe.Prompts.size(), 1u) << Fe.Dump();
        EXPECT_EQ(Fe.Prompts[0].rfind(l.PromptStart, 0), 0u) << Shown(Fe.Prompts[0]);
        EXPECT_TRUE(EndsWith(Fe.Prompts[0], l.PromptEnd)) << Shown(Fe.Prompts[0]);
    }
}

TEST_F(TranslatedRun, FormatsOfTheRunFilledInGerman) {
    UseLanguage("de");
    EXPECT_EQ(FormatText(Translate(texts::kFilesCopied), 3u), "3 Dateien kopiert");
    EXPECT_EQ(FormatText(Translate(texts::kScheduleCopied), 2u, 5u, "1,00 kB", "4,00 kB"),
              "2 von 5 Dateien kopiert (1,00 kB von 4,00 kB)");
    EXPECT_EQ(FormatText(Translate(texts::kFilesFound), 7u), "7 Dateien gefunden - Wiederherstellung starten?");
    EXPECT_EQ(Translate(texts::kErrorRestoring), "Fehler beim Wiederherstellen der Datei: ");
    EXPECT_EQ(Translate(texts::kResultIndent), texts::kResultIndent);
    UseLanguage("sv");  // no Swedish catalogs: English
    EXPECT_EQ(FormatText(Translate(texts::kFilesCopied), 3u), "3 files copied");
}
