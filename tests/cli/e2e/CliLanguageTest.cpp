// qvrestore-cli in German and French, chosen by the locale or by --lang: help, usage errors, questions,
// the password prompt, error lines and the summary.
#include <gtest/gtest.h>

#include "CliFixture.h"

namespace {

using namespace clitest;

// Each case gives an environment, arguments and texts that must appear in the help. --lang wins
// over the environment, may stand before or after the other arguments and takes its value after a
// space or an equals sign. LANG decides once LANGUAGE and LC_ALL are out of the way. A language
// without a translation, here sv, falls back to English with status 0.
TEST_F(CliTest, TheHelpFollowsTheLocaleOrLang) {
    struct Case {
        TEnv Env;
        std::vector<std::string> Args;
        std::vector<std::string> Present;
    } cases[] = {
        {{{"LANGUAGE", "de"}}, {"--help"}, {"Aufruf: qvrestore-cli [OPTIONEN] MODUS", "Passwörter (für", "Exit-Status: 0"}},
        {{{"LANGUAGE", "fr"}}, {"--help"}, {"Utilisation: qvrestore-cli [OPTIONS] MODE", "Code de sortie : 0"}},
        {{{"LANGUAGE", kUnset}, {"LC_ALL", kUnset}, {"LANG", "de_DE.UTF-8"}}, {"dir", "--help"}, {"Beispiele:"}},
        {{{"LANGUAGE", "de"}}, {"--lang", "fr", "--help"}, {"Code de sortie : 0"}},
        {{{"LANGUAGE", "fr"}}, {"schedule", "--help", "--lang=de"}, {"der wiederherzustellende Tag"}},
        {{{"LANGUAGE", "sv"}}, {"--help"}, {"Usage: qvrestore-cli [OPTIONS] MODE", "Exit status: 0"}},
    };
    for (const Case& c : cases) {
        const TResult r = RunCli(c.Args, c.Env);
        EXPECT_EQ(r.Status, 0) << Dump(r);
        for (const std::string& s : c.Present) EXPECT_NE(r.Out.find(s), std::string::npos) << s << "\n" << r.Out;
    }
}

TEST_F(CliTest, AGermanRunWithoutATerminal) {
    MakeBackup(false);
    const TEnv de {{"LANGUAGE", "de"}};
    TResult r = RunCli({"dir", "--target", Target, "--overwrite", "sometimes", Backup}, de);
    EXPECT_EQ(r.Status, 2) << Dump(r);
    // The whole text is compared, because the values always, older and never must stay as they are
    // typed while the sentence around them is translated.
    EXPECT_EQ(r.Err,
              "qvrestore-cli: --overwrite erwartet always, older oder never, nicht sometimes\n"
              "'qvrestore-cli --help' zeigt den Aufruf.\n");

    r = RunCli({"dir", "--target", Target, Backup}, de);
    EXPECT_EQ(r.Status, 3) << Dump(r);
    EXPECT_NE(r.Err.find("Zielverzeichnis nicht gefunden - erstellen? Nein (kein Terminal"), std::string::npos) << r.Err;

    auto gz = qvtest::ReadAll(Backup + "/notes.txt.gz");
    gz[gz.size() - 6] ^= 0x55;  // the trailer no longer matches
    qvtest::WriteAll(Backup + "/notes.txt.gz", gz);
    // The wrong password and the damaged trailer bring both kinds of error into one run:
    // notes.txt.gz fails its check, and the two encrypted files fail to decrypt.
    r = RunCli({"dir", "--target", Target, "--yes", "--password-file", Dir / "wrongpw", Backup}, de);
    ASSERT_EQ(r.Status, 1) << Dump(r);
    EXPECT_NE(r.Out.find("Fehler beim Wiederherstellen der Datei: " + Backup + "/notes.txt.gz\n   Fehler: "),
              std::string::npos)
        << r.Out;
    EXPECT_NE(r.Out.find("Entschlüsselung fehlgeschlagen: falsches Passwort oder beschädigte Daten"),
              std::string::npos)
        << r.Out;
    EXPECT_NE(r.Out.find(" Dateien kopiert - "), std::string::npos) << r.Out;
    // Guards against a mix of languages: an error line that missed its translation would still
    // contain the English word.
    EXPECT_EQ(r.Out.find("Error"), std::string::npos) << r.Out;
}

// LANGUAGE asks for German while --lang asks for French, so this shows that the option also
// governs the prompts and the summary, not just the help. The reply o is the French yes.
TEST_F(CliTest, AFrenchRunOnATerminal) {
    MakeBackup(false);
    const TResult r = clitest::RunCliOnTerminal(
        {"files", "--lang", "fr", "--target", Target, Backup + "/budget.csv.enc", Backup + "/report.txt.gze"},
        {{"le créer ? [O/n] ", "o\n"}, {"Mot de passe (", kPassword + "\n"}},
        {{"QVRESTORE_PASSWORD", clitest::kUnset}, {"LANGUAGE", "de"}});
    ASSERT_EQ(r.Status, 0) << r.Out;
    ExpectSame(Dir / "orig/budget.csv", Target + "/budget.csv");
    EXPECT_NE(r.Out.find("La restauration du fichier chiffré :"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("2 fichiers copiés"), std::string::npos) << r.Out;
}

// The full word nein is understood as well as the single letter j. The first run must leave the
// target missing, or the second would not be asked to create it.
TEST_F(CliTest, AGermanQuestionTakesJaAndNein) {
    MakeBackup(false);
    const TEnv de {{"LANGUAGE", "de"}};
    TResult r = clitest::RunCliOnTerminal({"dir", "--target", Target, Backup}, {{"erstellen? [J/n] ", "nein\n"}}, de);
    EXPECT_EQ(r.Status, 3) << r.Out;
    EXPECT_FALSE(qvtest::Exists(Target));
    // A reply that is neither yes nor no, here vielleicht, is not taken as either: the same
    // question comes again, and j then answers it. The password file keeps a further prompt from
    // appearing.
    r = clitest::RunCliOnTerminal({"dir", "--target", Target, "--password-file", Dir / "pw", Backup},
                                  {{"erstellen? [J/n] ", "vielleicht\n"}, {"erstellen? [J/n] ", "j\n"}}, de);
    EXPECT_EQ(r.Status, 0) << r.Out;
    ExpectSame(Dir / "orig/plain.txt", Target + "/plain.txt");
}

}  // namespace
