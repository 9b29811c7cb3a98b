// The German and French catalogs against the code: every text the code translates has a translation,
// translations keep the blanks, line breaks and values of their English text, and a run shows its texts
// in the chosen language.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "RestoreTestUtil.h"
#include "core/TranslationFixture.h"
#include "core/Translate.h"
#include "restore/RestoreTexts.h"

using namespace qv;
using namespace qvtest;

namespace {

// A language added here needs a catalog for each extracted domain and for the default domain, or
// the tests below fail.
const char* const kLanguages[] = {"de", "fr"};
// Its result-code table is not made of marked calls: kept by hand, so only checked for its marked calls.
const std::string kHandKeptDomain = "units";

// The source tree: from CTest's QV_SOURCE_DIR, else from where this file lies (a run by hand).
std::string SourceRoot() {
    if (std::getenv("QV_SOURCE_DIR")) return SourceDir();
    std::string file = __FILE__;
    // Takes the last occurrence, in case the tree itself lies below a folder of that name. A
    // relative path such as tests/restore/x.cpp has no slash in front and gives ".", the current
    // folder.
    const size_t p = file.rfind("/tests/restore/");
    return p == std::string::npos ? std::string(".") : file.substr(0, p);
}

// One entry as the tests need it. An empty Translation means the text is not translated yet, which
// is different from having no entry.
struct TPoEntry {
    std::string Translation;  // msgstr, or msgstr[0]
    bool Fuzzy = false;       // msgfmt leaves fuzzy entries out of the catalog
};
using TCatalog = std::map<std::string, TPoEntry>;  // by msgctxt "\4" msgid, as gettext keys them

// Takes a whole line of a PO file and decodes what stands between its first and last quote, so the
// caller need not cut off the keyword: msgid "a\n" gives the letter a and a line break. Quotes
// inside the text do no harm, as the outermost pair counts.
std::string Unescape(const std::string& quoted) {
    std::string out;
    const size_t first = quoted.find('"');
    const size_t last = quoted.rfind('"');
    // No quote at all, or a single one, gives an empty text.
    if (first == std::string::npos || last <= first) return out;
    for (size_t i = first + 1; i < last; ++i) {
        // A backslash directly before the closing quote has nothing to escape and is kept as it
        // is.
        if (quoted[i] != '\\' || i + 1 >= last) {
            out += quoted[i];
            continue;
        }
        // Moving on before the switch uses up the escaped character. Thus a doubled backslash
        // followed by n gives one backslash and the letter n, not a line break.
        switch (const char c = quoted[++i]) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'a': out += '\a'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'v': out += '\v'; break;
            default: out += c; break;  // \" \\ and the rest stand for themselves
        }
    }
    return out;
}

// A reader for the PO files this project writes: xgettext, msgmerge and hand-written ones.
// Obsolete entries ("#~") are left out.
TCatalog ParsePo(const std::string& text) {
    // Reads line by line and gathers one entry in the local variables. Nothing marks the end of an
    // entry in the file, so it is stored when a line shows that the next one begins, or at the end
    // of the text.
    TCatalog catalog;
    // field points to the text that continuation lines (a quoted string alone on a line) are added
    // to. While it is null such lines are skipped.
    std::string context, msgid, msgstr, *field = nullptr;
    bool fuzzy = false, haveId = false, haveContext = false;
    // Stores the entry gathered so far and resets the state for the next. The header, whose msgid
    // is empty, is dropped here. If a key occurs twice, the later entry replaces the earlier.
    auto flush = [&] {
        if (haveId && !msgid.empty())
            catalog[haveContext ? context + '\4' + msgid : msgid] = TPoEntry{msgstr, fuzzy};
        context.clear(), msgid.clear(), msgstr.clear();
        field = nullptr;
        fuzzy = haveId = haveContext = false;
    };
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Files with Windows line ends leave a carriage return that getline does not remove.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t start = line.find_first_not_of(" \t");
        // A blank line does not end an entry; the next comment or keyword does.
        if (start == std::string::npos) continue;
        line.erase(0, start);
        // Tests whether the line begins with the word. The longer words have to be asked for
        // first: "msgid" would also take msgid_plural, and "msgstr" would take msgstr[0].
        auto starts = [&](const char* word) { return line.rfind(word, 0) == 0; };
        if (starts("#,")) {
            // The flush must come before the flag is set. In the other order the finished entry
            // would be stored as fuzzy and the new one would lose its mark.
            if (haveId) flush();
            if (line.find("fuzzy") != std::string::npos) fuzzy = true;
        } else if (starts("#")) {
            // Obsolete entries end up here too, as "#~ msgid" begins with "#", so their texts are
            // not read. Without a msgid so far nothing is reset, and a fuzzy mark survives further
            // comments before its msgid.
            if (haveId) flush();
        } else if (starts("msgctxt")) {
            if (haveId) flush();
            haveContext = true;
            context = Unescape(line);
            field = &context;
        } else if (starts("msgid_plural")) {
            field = nullptr;  // the plural form of the English text is not a key
        } else if (starts("msgid")) {
            // After a msgctxt haveId is still false, so the context just read is kept. An entry
            // that follows the last one without a comment between them is separated here.
            if (haveId) flush();
            haveId = true;
            msgid = Unescape(line);
            field = &msgid;
        } else if (starts("msgstr[")) {
            // Of the plural forms just the first is kept. For the others field becomes null, so
            // that their continuation lines are not added to it.
            const bool first = starts("msgstr[0]");
            if (first) msgstr = Unescape(line);
            field = first ? &msgstr : nullptr;
        } else if (starts("msgstr")) {
            msgstr = Unescape(line);
            field = &msgstr;
        } else if (starts("\"") && field) {
            *field += Unescape(line);
        }
    }
    // The last entry has no successor that would store it.
    flush();
    return catalog;
}

// A missing file and a file without entries look the same here; a caller that must tell them apart
// asks Exists first.
TCatalog LoadPo(const std::string& path) { return Exists(path) ? ParsePo(ReadText(path)) : TCatalog{}; }

// Runs the project's extraction into a temporary folder: domain -> the texts its calls translate.
std::map<std::string, TCatalog> ExtractFromSources(const TempDir& dir) {
    std::map<std::string, TCatalog> out;
    std::string log;
    // Error output is joined to the log, so a failing script shows its reason in the test result.
    // The check does not end the function: the caller goes on with the files that were written.
    const int rc = Run("bash " + Quote(SourceRoot() + "/scripts/update-catalogs.sh") + " --extract " +
                           Quote(dir.Path()) + " 2>&1",
                       &log);
    EXPECT_EQ(rc, 0) << log;
    std::string list;
    Run("cd " + Quote(dir.Path()) + " && ls *.pot 2>/dev/null", &list);
    // Each name without its last four characters, ".pot", is the domain. Names are split at
    // blanks, so a domain may not contain one.
    std::istringstream names(list);
    for (std::string name; names >> name;)
        out[name.substr(0, name.size() - 4)] = LoadPo(dir / name);
    return out;
}

// The C conversions of a text ("%s", "%u", "%1$s" ...), sorted: a translation may reorder them.
std::vector<std::string> Conversions(const std::string& text) {
    // From each percent sign it skips digits, flags and length marks and accepts the piece if a
    // conversion letter follows. A blank is not among the skipped characters, so "50 % sur" has no
    // conversion, although C would allow a blank as a flag.
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        // "%%" prints a percent sign and takes no value. Both characters are passed over, or the
        // second could start a conversion of its own.
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < text.size() && std::string("0123456789$-+#.hlLqjzt").find(text[j]) != std::string::npos) ++j;
        if (j < text.size() && std::string("sdiuxXcfFeEgGp").find(text[j]) != std::string::npos) {
            // The position is removed: "%2$s" counts as "%s", so a translation that numbers its
            // values equals an English text that does not.
            std::string conversion = text.substr(i, j - i + 1);
            if (const size_t dollar = conversion.find('$'); dollar != std::string::npos)
                conversion = "%" + conversion.substr(dollar + 1);
            out.push_back(conversion);
            i = j;
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Counts occurrences that do not overlap. The piece must not be empty, as the search would then
// stay at one place and not end.
size_t Count(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t p = text.find(piece); p != std::string::npos; p = text.find(piece, p + piece.size())) ++n;
    return n;
}

// Just blanks and tabs count, not line breaks. A text of nothing but blanks is returned whole, by
// Trailing as well, so the comparison still notices a different number of them.
std::string Leading(const std::string& s) { return s.substr(0, s.find_first_not_of(" \t")); }
std::string Trailing(const std::string& s) {
    const size_t last = s.find_last_not_of(" \t");
    return last == std::string::npos ? s : s.substr(last + 1);
}

// Makes line breaks and blanks at the ends visible in messages; without the quotes a missing
// trailing blank could not be seen.
std::string Shown(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return "\"" + out + "\"";
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

std::string PoPath(const std::string& domain, const std::string& lang) {
    return SourceRoot() + "/po/" + domain + "/" + lang + ".po";
}

// Every catalog of the source tree: "domain/lang" -> path.
std::map<std::string, std::string> AllCatalogs() {
    std::map<std::string, std::string> out;
    std::string list;
    // One line per catalog in the form "units/de.po", which without its last three characters is
    // the key. If the folder is missing the list is empty, so a test that loops over it needs a
    // check of its own that there is something to loop over.
    Run("cd " + Quote(SourceRoot() + "/po") + " && ls */*.po 2>/dev/null", &list);
    std::istringstream names(list);
    for (std::string name; names >> name;) out[name.substr(0, name.size() - 3)] = SourceRoot() + "/po/" + name;
    return out;
}

bool HaveExtractionTools() {
    return HaveTool("xgettext") && HaveTool("msgcat") && HaveTool("msgmerge") && HaveTool("msginit") &&
           HaveTool("msgfmt") && HaveTool("perl");
}

}  // namespace

TEST(PoReader, EntriesContinuationsEscapesFuzzyAndObsolete) {
    const TCatalog c = ParsePo(
        "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
        "# comment\n#: src/a.cpp\n#, c-format\nmsgid \"\"\n\"a:\\r\\n\"\n\"%s\"\nmsgstr \"\"\n\"b:\\r\\n\"\n\"%s\"\n\n"
        "#, fuzzy\nmsgid \"x \\\"q\\\" \"\nmsgstr \"y\"\n"
        "msgid \"empty\"\nmsgstr \"\"\n"
        "msgctxt \"menu\"\nmsgid \"Open\"\nmsgstr \"Öffnen\"\n"
        "msgid \"one\"\nmsgid_plural \"many\"\nmsgstr[0] \"eins\"\nmsgstr[1] \"viele\"\n"
        "#~ msgid \"gone\"\n#~ msgstr \"weg\"\n");
    // The header and the obsolete entry are not counted: what stays is the text with the line
    // break, the fuzzy one, "empty", the one with a context and the one with a plural.
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c.at("a:\r\n%s").Translation, "b:\r\n%s");
    EXPECT_FALSE(c.at("a:\r\n%s").Fuzzy);
    EXPECT_TRUE(c.at("x \"q\" ").Fuzzy);
    EXPECT_EQ(c.at("empty").Translation, "");
    // The octal escape ends before the O, which is no octal digit, so the key is menu, the
    // separator and Open.
    EXPECT_EQ(c.at(std::string("menu\4Open")).Translation, "Öffnen");
    EXPECT_EQ(c.at("one").Translation, "eins");
    EXPECT_EQ(c.count("gone"), 0u);
}

TEST(PoReader, ConversionsOfAText) {
    EXPECT_EQ(Conversions("%u of %u files copied (%s of %s)"), (std::vector<std::string>{"%s", "%s", "%u", "%u"}));
    // Numbered values, a doubled percent sign and a lone one at the very end, where there is no
    // next character to look at.
    EXPECT_EQ(Conversions("%2$s vor %1$s, 100%% %"), (std::vector<std::string>{"%s", "%s"}));
    EXPECT_TRUE(Conversions("50 % sur").empty());
}

// The test that keeps catalogs and code in step: run scripts/update-catalogs.sh after changing a text.
TEST(Catalogs, EveryTranslatedTextHasAGermanAndAFrenchTranslation) {
    if (!HaveExtractionTools()) GTEST_SKIP() << "gettext tools or perl missing";
    TempDir dir;
    const auto extracted = ExtractFromSources(dir);
    // Has to stop the test here, as at() in the next lines throws for a domain that is not there.
    ASSERT_TRUE(extracted.count(kDomainDefault)) << "no texts found for the default domain";
    // These samples guard the extraction itself. If it missed one kind of call, there would simply
    // be fewer texts to compare, and the test would pass without having checked them.
    EXPECT_GE(extracted.at(kDomainDefault).count(texts::kErrorRestoring), 1u) << "the text tables were not read";
    EXPECT_GE(extracted.at(kDomainDefault).count("Worldwide"), 1u) << "calls with a domain were not read";
    ASSERT_TRUE(extracted.count(kDomainUnits)) << "no texts found for the units domain";
    EXPECT_EQ(extracted.at(kDomainUnits).count(texts::kErrorRestoring), 0u) << "domains mixed up";

    // All gaps are gathered before the test fails, so one run shows the whole list for the
    // translators.
    std::vector<std::string> missing;
    for (const auto& [domain, ids] : extracted) {
        for (const char* lang : kLanguages) {
            const std::string path = PoPath(domain, lang);
            if (!Exists(path)) {
                // One line stands for the whole catalog instead of one for each of its texts.
                missing.push_back(path + ": no catalog");
                continue;
            }
            const TCatalog po = LoadPo(path);
            for (const auto& [msgid, unused] : ids) {
                const auto it = po.find(msgid);
                if (it == po.end()) missing.push_back(path + ": missing " + Shown(msgid));
                else if (it->second.Fuzzy) missing.push_back(path + ": fuzzy " + Shown(msgid));
                else if (it->second.Translation.empty()) missing.push_back(path + ": untranslated " + Shown(msgid));
            }
        }
    }
    EXPECT_TRUE(missing.empty()) << "run scripts/update-catalogs.sh and translate:\n" << Joined(missing);
}

// The opposite direction of the test above: it starts from the entries of the catalogs and looks
// for each in the extracted texts.
TEST(Catalogs, KeepNoTextTheCodeNoLongerUses) {
    if (!HaveExtractionTools()) GTEST_SKIP() << "gettext tools or perl missing";
    TempDir dir;
    const auto extracted = ExtractFromSources(dir);
    std::vector<std::string> stale;
    for (const auto& [name, path] : AllCatalogs()) {
        const std::string domain = name.substr(0, name.find('/'));
        if (domain == kHandKeptDomain) continue;
        // If nothing was extracted for a domain, every entry of its catalogs is reported.
        const auto ids = extracted.find(domain);
        for (const auto& [msgid, entry] : LoadPo(path)) {
            if (ids == extracted.end() || !ids->second.count(msgid)) stale.push_back(path + ": " + Shown(msgid));
        }
    }
    EXPECT_TRUE(stale.empty()) << "texts no longer in the code (run scripts/update-catalogs.sh):\n" << Joined(stale);
}

// msgfmt checks the values of texts marked c-format only; the blanks around a text are pieces of the lines
// the run puts together ("Error restoring file: " + path, count + " - " + count).
TEST(Catalogs, TranslationsKeepBlanksLineBreaksAndValues) {
    const auto catalogs = AllCatalogs();
    // Without this check an empty list of catalogs would pass, as the loop below would have
    // nothing to do.
    for (const char* lang : kLanguages)
        EXPECT_TRUE(catalogs.count(std::string(kDomainDefault) + "/" + lang)) << lang;
    std::vector<std::string> faults;
    for (const auto& [name, path] : catalogs) {
        for (const auto& [msgid, entry] : LoadPo(path)) {
            const std::string& t = entry.Translation;
            // Gaps and fuzzy entries are the business of the test for missing translations.
            if (t.empty() || entry.Fuzzy) continue;
            const std::string where = path + ": " + Shown(msgid) + " -> " + Shown(t) + ": ";
            if (Leading(t) != Leading(msgid)) faults.push_back(where + "leading blanks differ");
            if (Trailing(t) != Trailing(msgid)) faults.push_back(where + "trailing blanks differ");
            // Both counts are needed: if "\r\n" became "\n", the number of "\n" would stay 1 and
            // just the number of "\r\n" would drop to 0.
            if (Count(t, "\r\n") != Count(msgid, "\r\n") || Count(t, "\n") != Count(msgid, "\n"))
                faults.push_back(where + "line breaks differ");
            if (Conversions(t) != Conversions(msgid)) faults.push_back(where + "values differ");
        }
    }
    EXPECT_TRUE(faults.empty()) << Joined(faults);
}

namespace {

// What a run is expected to show in one language. ErrorLine is followed by the path of the file;
// ReasonStart, PromptStart and PromptEnd are compared at one end only, so the text next to them is
// left open.
struct TRunTexts {
    const char* Lang;
    const char* CreateQuestion;
    const char* Summary;  // 1 copied, 1 error
    const char* ErrorLine;
    const char* ReasonStart;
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
        // Must be reset, or the summary of the German run would satisfy the check in the French
        // one.
        Fe.SummaryShown = false;
        Fe.SummaryInfo.clear();
        Fe.SummaryDetails.clear();
    }
};

// The length is compared first, because the subtraction would wrap around for a text shorter than
// its end.
bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

TEST_F(TranslatedRun, QuestionsSummaryErrorLinesAndPromptInTheChosenLanguage) {
    const auto plain = Data(40000, 7);
    WriteAll(Tmp / "plain", plain);
    MakeGz(Tmp / "plain", S("bad.gz"));
    auto bytes = ReadAll(S("bad.gz"));
    // A gzip file ends in four bytes of CRC and four of length, so the sixth byte from the end
    // belongs to the CRC. Inverting it guarantees a mismatch, while the packed data stays intact
    // and the error appears at the end of the file.
    bytes[bytes.size() - 6] ^= 0xFF;  // trailer CRC
    WriteAll(S("bad.gz"), bytes);
    Put("ok.txt", plain);
    MakeEnc(Tmp / "plain", S("a.enc"), "secret");

    for (const TRunTexts& l : kRunTexts) {
        SCOPED_TRACE(l.Lang);
        UseLanguage(l.Lang);
        // A folder of its own for each language: it does not exist yet, so the question about
        // creating it is asked in both rounds.
        const std::string target = Tmp / (std::string("new-") + l.Lang);
        NextRun(target, {S("bad.gz"), S("ok.txt")});
        ASSERT_TRUE(Job.Start());
        ASSERT_EQ(Fe.Questions.size(), 1u) << Fe.Dump();
        EXPECT_EQ(Fe.Questions[0], l.CreateQuestion);
        ASSERT_TRUE(Fe.SummaryShown) << Fe.Dump();
        EXPECT_EQ(Fe.SummaryInfo, l.Summary);
        // One failed file gives two lines, its path and the reason.
        ASSERT_EQ(Fe.SummaryDetails.size(), 2u) << Fe.Dump();
        EXPECT_EQ(Fe.SummaryDetails[0], l.ErrorLine + S("bad.gz"));
        EXPECT_EQ(Fe.SummaryDetails[1].rfind(l.ReasonStart, 0), 0u) << Fe.SummaryDetails[1];

        // An encrypted file asks for its password; Cancel ends the run.
        NextRun(target, {S("a.enc")});
        (void)Job.Start();
        // No password is queued, so the first prompt is answered with Cancel and must remain the
        // only one.
        ASSERT_EQ(Fe.Prompts.size(), 1u) << Fe.Dump();
        EXPECT_EQ(Fe.Prompts[0].rfind(l.PromptStart, 0), 0u) << Shown(Fe.Prompts[0]);
        EXPECT_TRUE(EndsWith(Fe.Prompts[0], l.PromptEnd)) << Shown(Fe.Prompts[0]);
    }
}

TEST_F(TranslatedRun, FormatsOfTheRunFilledInGerman) {
    UseLanguage("de");
    EXPECT_EQ(FormatText(Translate(texts::kFilesCopied), 3u), "3 Dateien kopiert");
    // Counts and sizes are filled in by position, so this also shows that the German text keeps
    // the order of its four values.
    EXPECT_EQ(FormatText(Translate(texts::kScheduleCopied), 2u, 5u, "1,00 kB", "4,00 kB"),
              "2 von 5 Dateien kopiert (1,00 kB von 4,00 kB)");
    EXPECT_EQ(FormatText(Translate(texts::kFilesFound), 7u), "7 Dateien gefunden - Wiederherstellung starten?");
    EXPECT_EQ(Translate(texts::kErrorRestoring), "Fehler beim Wiederherstellen der Datei: ");
    // The indent is a text of the table that reads the same in German.
    EXPECT_EQ(Translate(texts::kResultIndent), texts::kResultIndent);
    UseLanguage("sv");  // no Swedish catalogs: English
    EXPECT_EQ(FormatText(Translate(texts::kFilesCopied), 3u), "3 files copied");
}
