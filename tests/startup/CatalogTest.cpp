// The German and French catalogs against the code: every text the code translates or lists in a text
// table has a translation in its domain, no catalog keeps texts the code no longer has, and translations
// keep the blanks, line breaks, values and accelerators of their English text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/TranslationFixture.h"
#include "core/Translate.h"
#include "gui/DialogTexts.h"
#include "gui/DirDialogTexts.h"
#include "restore/RestoreTexts.h"
#include "support/TestSupport.h"

using namespace qv;
using namespace qvtest;

namespace {

// Compares the texts that the extraction script finds in the code with the PO files of the source
// tree. ParsePo reads the extracted templates and the catalogs into maps with the same kind of
// key, so a missing translation and a stale one are the same lookup in opposite directions. The
// tests that need the extraction are skipped where its tools are missing; the checks of blanks,
// values and accelerators need only the PO files. The larger checks collect their findings in a
// list and report them together, so that one run shows all the texts to work on. The reader and
// the text helpers are tested on literal strings as well.
const char* const kLanguages[] = {"de", "fr"};

// The source tree: from CTest's QV_SOURCE_DIR, else from where this file lies (a run by hand).
std::string SourceRoot() {
    if (std::getenv("QV_SOURCE_DIR")) return SourceDir();
    std::string file = __FILE__;
    // A file at /w/qv/tests/startup/CatalogTest.cpp gives /w/qv. A relative path that begins with
    // "tests/" has no slash in front and falls back to the current folder.
    const size_t p = file.rfind("/tests/startup/");
    return p == std::string::npos ? std::string(".") : file.substr(0, p);
}

// Fuzzy entries are kept with their mark instead of being dropped, so that a test can report them
// apart from missing ones.
struct TPoEntry {
    std::string Translation;  // msgstr, or msgstr[0]
    bool Fuzzy = false;       // msgfmt leaves fuzzy entries out of the catalog
};
using TCatalog = std::map<std::string, TPoEntry>;  // by msgctxt "\4" msgid, as gettext keys them

// Takes what lies between the first and the last quote of a line, so the keyword in front need not
// be cut off first. A line without two quotes gives an empty text.
std::string Unescape(const std::string& quoted) {
    std::string out;
    const size_t first = quoted.find('"');
    const size_t last = quoted.rfind('"');
    if (first == std::string::npos || last <= first) return out;
    for (size_t i = first + 1; i < last; ++i) {
        // The second condition covers a backslash right before the closing quote: it is copied as
        // it is, and the quote is never read as part of the text.
        if (quoted[i] != '\\' || i + 1 >= last) {
            out += quoted[i];
            continue;
        }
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
    // The text is read line by line, with field pointing at the string that a following quoted
    // line extends. An entry is complete when a comment or a new keyword comes after its msgid, or
    // when the text ends.
    TCatalog catalog;
    std::string context, msgid, msgstr, *field = nullptr;
    bool fuzzy = false, haveId = false, haveContext = false;
    auto flush = [&] {
        // The header entry has an empty msgid and is left out. If a key comes twice, the later
        // entry replaces the earlier one.
        if (haveId && !msgid.empty())
            catalog[haveContext ? context + '\4' + msgid : msgid] = TPoEntry{msgstr, fuzzy};
        context.clear(), msgid.clear(), msgstr.clear();
        // Without a field, stray quoted lines are ignored until the next keyword.
        field = nullptr;
        fuzzy = haveId = haveContext = false;
    };
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // getline cuts at the line feed only, so a file with Windows line ends would leave a
        // carriage return behind.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        line.erase(0, start);
        auto starts = [&](const char* word) { return line.rfind(word, 0) == 0; };
        if (starts("#,")) {
            // Flags stand above their msgid. The entry before must be stored first, or the fuzzy
            // mark would be put on it.
            if (haveId) flush();
            if (line.find("fuzzy") != std::string::npos) fuzzy = true;
        } else if (starts("#")) {
            // Lines with "#~" end up here too, which is how obsolete entries drop out.
            if (haveId) flush();
        } else if (starts("msgctxt")) {
            // The context comes before its msgid, so it closes the previous entry just as a new
            // msgid does.
            if (haveId) flush();
            haveContext = true;
            context = Unescape(line);
            field = &context;
        } else if (starts("msgid_plural")) {
            // This branch has to come before the one for "msgid", which is a prefix of this
            // keyword and would start a new entry. With field null, continuation lines of the
            // plural are dropped as well.
            field = nullptr;  // the plural form of the English text is not a key
        } else if (starts("msgid")) {
            // After a msgctxt line haveId is still false, so nothing is flushed and the context
            // stays with this msgid.
            if (haveId) flush();
            haveId = true;
            msgid = Unescape(line);
            field = &msgid;
        } else if (starts("msgstr[")) {
            // Of the plural forms only the first is kept; the others clear field so that their
            // continuation lines are not added to it.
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
    // No further line follows the last entry to store it.
    flush();
    return catalog;
}

// A missing file looks like an empty catalog here; a caller that has to tell them apart asks
// Exists first.
TCatalog LoadPo(const std::string& path) { return Exists(path) ? ParsePo(ReadText(path)) : TCatalog{}; }

// Runs the project's extraction into a temporary folder: domain -> the texts its calls translate.
std::map<std::string, TCatalog> ExtractFromSources(const TempDir& dir) {
    std::map<std::string, TCatalog> out;
    std::string log;
    // The error output goes into the log too, so that a failing script explains itself in the
    // test's message.
    const int rc = Run("bash " + Quote(SourceRoot() + "/scripts/update-catalogs.sh") + " --extract " +
                           Quote(dir.Path()) + " 2>&1",
                       &log);
    // ASSERT can't be used in a function that returns a value. The run goes on, and the callers
    // check that the domains they need are there.
    EXPECT_EQ(rc, 0) << log;
    std::string list;
    Run("cd " + Quote(dir.Path()) + " && ls *.pot 2>/dev/null", &list);
    std::istringstream names(list);
    // The domain is the file name without its four characters ".pot". If no template was written,
    // the loop does not run and the map stays empty.
    for (std::string name; names >> name;)
        out[name.substr(0, name.size() - 4)] = LoadPo(dir / name);
    return out;
}

// The C conversions of a text ("%s", "%u", "%1$s" ...), sorted: a translation may reorder them.
std::vector<std::string> Conversions(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        // "%%" is a percent sign in the output and takes no value; both characters are skipped.
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
        // Moves over position, flags, width, precision and length up to the letter. A blank is not
        // among these characters, so "50 % sur" is not taken for a "%s".
        size_t j = i + 1;
        while (j < text.size() && std::string("0123456789$-+#.hlLqjzt").find(text[j]) != std::string::npos) ++j;
        if (j < text.size() && std::string("sdiuxXcfFeEgGp").find(text[j]) != std::string::npos) {
            // The position is removed from the conversion: "%2$s" becomes "%s" and equals the
            // unnumbered one of the English text.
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

// The search goes on behind each match, so matches do not overlap. piece must not be empty, or the
// search would never move on.
size_t Count(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t p = text.find(piece); p != std::string::npos; p = text.find(piece, p + piece.size())) ++n;
    return n;
}

// The accelerator keys of a caption: the character after each single "&" ("&&" is a plain "&"),
// ASCII letters in lower case; a "&" before a blank or at the end gives an empty key.
std::vector<std::string> Accelerators(const std::string& text) {
    std::vector<std::string> keys;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (i + 1 < text.size() && text[i + 1] == '&') {
            ++i;
            continue;
        }
        // A "&" at the very end has no character after it and gives length 0, hence an empty key.
        size_t len = i + 1 < text.size() ? 1 : 0;
        // A byte with the top bit set starts a longer UTF-8 character, and the loop adds its
        // continuation bytes. "Ü" is C3 9C, so the key is two bytes long instead of half a
        // character.
        if (len && (static_cast<unsigned char>(text[i + 1]) & 0x80)) {
            while (i + 1 + len < text.size() && (static_cast<unsigned char>(text[i + 1 + len]) & 0xC0) == 0x80) ++len;
        }
        std::string key = text.substr(i + 1, len);
        if (key == " ") key.clear();
        if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') key[0] = static_cast<char>(key[0] - 'A' + 'a');
        keys.push_back(key);
    }
    return keys;
}

// A text of blanks alone counts as a whole, both here and in Trailing.
std::string Leading(const std::string& s) { return s.substr(0, s.find_first_not_of(" \t")); }
std::string Trailing(const std::string& s) {
    const size_t last = s.find_last_not_of(" \t");
    return last == std::string::npos ? s : s.substr(last + 1);
}

// Line breaks are written out as escapes, so each finding stays on one line of the report.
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
    const std::string po = SourceRoot() + "/po/";
    for (const std::string& domain : qvtest::ListNames(po)) {
        for (const std::string& file : qvtest::ListNames(po + domain)) {
            // The key drops the ending: de.po in folder x becomes "x/de". The size test keeps out
            // a file named just ".po".
            if (file.size() > 3 && file.compare(file.size() - 3, 3, ".po") == 0)
                out[domain + "/" + file.substr(0, file.size() - 3)] = po + domain + "/" + file;
        }
    }
    return out;
}

// All tools are looked for beforehand, so a machine without them skips the tests instead of
// failing them.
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
    // The header and the obsolete entry are not counted; the five others are, the fuzzy and the
    // empty one included.
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c.at("a:\r\n%s").Translation, "b:\r\n%s");
    EXPECT_FALSE(c.at("a:\r\n%s").Fuzzy);
    EXPECT_TRUE(c.at("x \"q\" ").Fuzzy);
    EXPECT_EQ(c.at("empty").Translation, "");
    EXPECT_EQ(c.at(std::string("menu\4Open")).Translation, "Öffnen");
    EXPECT_EQ(c.at("one").Translation, "eins");
    EXPECT_EQ(c.count("gone"), 0u);
}

TEST(PoReader, ConversionsOfAText) {
    EXPECT_EQ(Conversions("%u of %u files copied (%s of %s)"), (std::vector<std::string>{"%s", "%s", "%u", "%u"}));
    // The positions are dropped, and neither "100%%" nor the lone "%" at the end counts as a
    // value.
    EXPECT_EQ(Conversions("%2$s vor %1$s, 100%% %"), (std::vector<std::string>{"%s", "%s"}));
    EXPECT_TRUE(Conversions("50 % sur").empty());
}

// The test that keeps catalogs and code in step: run scripts/update-catalogs.sh after changing a text.
TEST(Catalogs, EveryTranslatedTextHasAGermanAndAFrenchTranslation) {
    if (!HaveExtractionTools()) GTEST_SKIP() << "gettext tools or perl missing";
    TempDir dir;
    const auto extracted = ExtractFromSources(dir);
    // The checks before the loop guard the test itself: with an empty extraction the loop would
    // find nothing missing and pass. The ASSERT also protects the at() calls below, which throw
    // for an unknown domain.
    ASSERT_TRUE(extracted.count(kDomainDefault)) << "no texts found for the default domain";
    EXPECT_GE(extracted.at(kDomainDefault).count(texts::kErrorRestoring), 1u) << "the text tables were not read";
    EXPECT_GE(extracted.at(kDomainDefault).count("Worldwide"), 1u) << "calls with a domain were not read";
    ASSERT_TRUE(extracted.count(kDomainUnits)) << "no texts found for the units domain";
    EXPECT_EQ(extracted.at(kDomainUnits).count(texts::kErrorRestoring), 0u) << "domains mixed up";
    EXPECT_GE(extracted.at(kDomainUnits).count("Corrupt file"), 1u) << "texts marked in a table were not read";
    ASSERT_TRUE(extracted.count(kDomainDialogs)) << "no texts found for the dialogs domain";
    EXPECT_GE(extracted.at(kDomainDialogs).count(texts::dialogs::kDetails), 1u) << "a table's own domain was not used";
    EXPECT_EQ(extracted.at(kDomainDefault).count(texts::dialogs::kPasswordLabel), 0u) << "a dialog text in the default domain";

    std::vector<std::string> missing;
    for (const auto& [domain, ids] : extracted) {
        for (const char* lang : kLanguages) {
            const std::string path = PoPath(domain, lang);
            if (!Exists(path)) {
                // A missing catalog gives one line instead of one for each of its texts.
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

TEST(Catalogs, KeepNoTextTheCodeNoLongerUses) {
    if (!HaveExtractionTools()) GTEST_SKIP() << "gettext tools or perl missing";
    TempDir dir;
    const auto extracted = ExtractFromSources(dir);
    std::vector<std::string> stale;
    // Goes through all catalogs on disk, so languages beyond the two in kLanguages are checked for
    // stale texts as well.
    for (const auto& [name, path] : AllCatalogs()) {
        const std::string domain = name.substr(0, name.find('/'));
        const auto ids = extracted.find(domain);
        for (const auto& [msgid, entry] : LoadPo(path)) {
            // A catalog whose domain was not extracted at all has each of its texts reported.
            if (ids == extracted.end() || !ids->second.count(msgid)) stale.push_back(path + ": " + Shown(msgid));
        }
    }
    EXPECT_TRUE(stale.empty()) << "texts no longer in the code (run scripts/update-catalogs.sh):\n" << Joined(stale);
}

// msgfmt checks the values of texts marked c-format only; the blanks around a text are pieces of the lines
// the run puts together ("Error restoring file: " + path, count + " - " + count).
TEST(Catalogs, TranslationsKeepBlanksLineBreaksAndValues) {
    const auto catalogs = AllCatalogs();
    // If no catalogs were found, the loop below would pass without having checked anything.
    for (const char* lang : kLanguages)
        EXPECT_TRUE(catalogs.count(std::string(kDomainDefault) + "/" + lang)) << lang;
    std::vector<std::string> faults;
    for (const auto& [name, path] : catalogs) {
        for (const auto& [msgid, entry] : LoadPo(path)) {
            const std::string& t = entry.Translation;
            // Untranslated and fuzzy entries are findings of the test for missing translations;
            // comparing them here would only add noise.
            if (t.empty() || entry.Fuzzy) continue;
            const std::string where = path + ": " + Shown(msgid) + " -> " + Shown(t) + ": ";
            if (Leading(t) != Leading(msgid)) faults.push_back(where + "leading blanks differ");
            if (Trailing(t) != Trailing(msgid)) faults.push_back(where + "trailing blanks differ");
            // Both counts are needed, since "\n" is also found inside "\r\n". Turning "\r\n" into
            // "\n" changes the first count only, and an added lone "\n" changes the second only.
            if (Count(t, "\r\n") != Count(msgid, "\r\n") || Count(t, "\n") != Count(msgid, "\n"))
                faults.push_back(where + "line breaks differ");
            if (Conversions(t) != Conversions(msgid)) faults.push_back(where + "values differ");
            const auto keys = Accelerators(t);
            // Only the number of accelerators has to agree; the letter may differ, since a
            // translated caption may not contain the English one.
            if (keys.size() != Accelerators(msgid).size()) faults.push_back(where + "accelerators differ");
            for (const std::string& key : keys)
                if (key.empty()) faults.push_back(where + "an accelerator without a letter");
        }
    }
    EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// Captions shown together in one window or menu, each with a fixed accelerator: no two may share a key
// in any language (the other captions get theirs when the window is built).
TEST(Catalogs, CaptionsOfOneWindowKeepDistinctAccelerators) {
    namespace dd = texts::dirdialog;
    struct TGroup {
        const char* Name;
        const char* Domain;
        std::vector<const char*> Captions;
    } groups[] = {
        {"the directory picker's context menu", kDomainDialogs,
         {dd::kMenuCreate, dd::kMenuDelete, dd::kMenuUpdate, dd::kMenuCancel}},
        {"the information dialog", kDomainDialogs, {texts::dialogs::kDetails, texts::dialogs::kOk}},
    };
    for (const TGroup& g : groups) {
        for (const char* lang : kLanguages) {
            const TCatalog po = LoadPo(PoPath(g.Domain, lang));
            std::map<std::string, std::string> owner;  // key -> caption
            for (const char* caption : g.Captions) {
                const auto it = po.find(caption);
                // it is dereferenced below, so a caption without an entry must end the test.
                ASSERT_NE(it, po.end()) << lang << ": " << caption;
                for (const std::string& key : Accelerators(it->second.Translation)) {
                    // emplace leaves a key that is already taken alone and returns its entry, so
                    // at names the caption that had it first.
                    const auto [at, fresh] = owner.emplace(key, it->second.Translation);
                    EXPECT_TRUE(fresh) << lang << ", " << g.Name << ": \"" << it->second.Translation << "\" and \""
                                       << at->second << "\" share the key " << key;
                }
            }
        }
    }
}

TEST(Catalogs, AcceleratorsOfACaption) {
    EXPECT_EQ(Accelerators("&Details"), std::vector<std::string>{"d"});
    EXPECT_EQ(Accelerators("Ordner &löschen"), std::vector<std::string>{"l"});
    EXPECT_EQ(Accelerators("&Übernehmen"), std::vector<std::string>{"Ü"});
    EXPECT_EQ(Accelerators("Save && close"), std::vector<std::string>{});
    // The "&" before the blank and the one at the end each give an empty key, which the test of
    // the catalogs reports as an accelerator without a letter.
    EXPECT_EQ(Accelerators("a & b&"), (std::vector<std::string>{"", ""}));
}
