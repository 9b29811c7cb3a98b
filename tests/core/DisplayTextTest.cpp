/*
 * Pins down texts meant for display: sizes, padding, shortened paths, version and date strings,
 * and also the matching of abbreviated command-line options. The decimal separator, date format
 * and language are set outside the formatting calls, so a test sets what it depends on first. Path
 * tests name the delimiter where the expected text is fixed, and use NativeName where the system's
 * default is meant.
 */
#include "TranslationFixture.h"
#include "core/DisplayText.h"
#include "core/SysInfo.h"
#include "core/VersionInfo.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

using namespace qv;
using qvtest::NativeName;

namespace {

// Sets the decimal separator for one test and puts "." back afterwards.
class DecimalSeparatorScope {
public:
    // The earlier value is not remembered: a nested scope, or a SetDecimalSeparator call in the
    // test body, ends with "." too.
    explicit DecimalSeparatorScope(const std::string& s) { SetDecimalSeparator(s); }
    ~DecimalSeparatorScope() { SetDecimalSeparator("."); }
};

}  // namespace

// The unit is picked before rounding: 1048575 is one byte short of a megabyte, so it stays in kB
// and rounds up to 1024.0. GB is the largest unit, hence 5120.00 GB for 5 * 2^40, and negative
// sizes stay in plain bytes.
TEST(FormatSize, UnitsAndThresholds) {
    DecimalSeparatorScope dot(".");
    struct Case {
        int64_t Bytes;
        const char* Text;
    } cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.00 kB"},
        {1536, "1.50 kB"},
        {102400, "100.0 kB"},
        {1048575, "1024.0 kB"},
        {1048576, "1.00 MB"},
        {1073741824, "1.00 GB"},
        {-5, "-5 B"},
        {-5000000, "-5000000 B"},
        {5LL << 40, "5120.00 GB"},
        {INT64_MAX, "8589934592.00 GB"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatSize(c.Bytes), c.Text) << c.Bytes;
}

TEST(FormatFixed, UsesTheDecimalSeparator) {
    DecimalSeparatorScope comma(",");
    EXPECT_EQ(FormatFixed(1.5, 2), "1,50");
    EXPECT_EQ(FormatSize(1536), "1,50 kB");
    EXPECT_EQ(FormatFixed(2.0, 0), "2");
    EXPECT_EQ(FormatFixed(0.125, 1), "0,1");
    SetDecimalSeparator("\u066B");  // a separator of more than one byte
    EXPECT_EQ(FormatFixed(3.25, 2), "3\u066B25");
}

using FormatSizeIn = qvtest::TranslatedTest;

TEST_F(FormatSizeIn, FrenchUnits) {
    UseLanguage("fr");
    DecimalSeparatorScope comma(",");
    EXPECT_EQ(FormatSize(10), "10 o");
    EXPECT_EQ(FormatSize(1048576), "1,00 Mo");
}

TEST(PadLeft, CountsCharacters) {
    EXPECT_EQ(PadLeft("12", 5), "   12");
    // Two letters in four bytes: one blank fills up to 3, where a byte count would add none.
    EXPECT_EQ(PadLeft("äö", 3), " äö");
    EXPECT_EQ(PadLeft("long text", 3), "long text");
    EXPECT_EQ(PadLeft("x", 0), "x");
    EXPECT_EQ(PadLeft("x", -4), "x");
}

// A start of 0, or of 7 in a text of six, changes nothing. A count past the end is cut, so 5 with
// 100 removes just "ef".
TEST(DeleteText, RemovesByOneBasedIndex) {
    EXPECT_EQ(DeleteText("abcdef", 2, 3), "aef");
    EXPECT_EQ(DeleteText("abcdef", 1, 1), "bcdef");
    EXPECT_EQ(DeleteText("abcdef", 5, 100), "abcd");
    EXPECT_EQ(DeleteText("abcdef", 0, 2), "abcdef");
    EXPECT_EQ(DeleteText("abcdef", 7, 1), "abcdef");
    EXPECT_EQ(DeleteText("abcdef", 3, 0), "abcdef");
    EXPECT_EQ(DeleteText("", 1, 1), "");
}

TEST(ShortenPathChars, RemovesWholeDirectoriesNextToTheName) {
    // Dropping Backup alone leaves 34 characters, still over 30, so Documents goes as well and 24
    // remain.
    EXPECT_EQ(ShortenPathChars("C:\\Users\\Me\\Documents\\Backup\\file.txt", 30, '\\'), "C:\\Users\\Me\\...\\file.txt");
    EXPECT_EQ(ShortenPathChars("/home/me/Documents/Backup/file.txt", 30, '/'), "/home/me/.../file.txt");
    EXPECT_EQ(ShortenPathChars("/home/me/Documents/Backup/file.txt", 40, '/'), "/home/me/Documents/Backup/file.txt");
    // The nearest directory goes first.
    EXPECT_EQ(ShortenPathChars("/a/b/c/d/name.txt", 17, '/'), "/a/b/.../name.txt");
    // Characters, not bytes.
    EXPECT_EQ(ShortenPathChars("/Ä/Öffentlich/Übersicht/Äpfel.txt", 20, '/'), "/Ä/.../Äpfel.txt");
    // The system's delimiter by default.
    EXPECT_EQ(ShortenPathChars(NativeName("/a/b/c/d/name.txt"), 17), NativeName("/a/b/.../name.txt"));
}

// A path must be shorter than the limit to stay whole: 49 characters pass with 50, but exactly 50
// are shortened. A shortened candidate may equal the limit, as the 17-character result for 17
// shows in the test before.
TEST(ShortenPathChars, LengthBoundaryAtMax) {
    const std::string p49 = "C:\\" + std::string(20, 'a') + "\\" + std::string(19, 'b') + "\\12345";
    ASSERT_EQ(p49.size(), 49u);
    EXPECT_EQ(ShortenPathChars(p49, 50, '\\'), p49);
    const std::string p50 = p49 + "6";
    EXPECT_EQ(ShortenPathChars(p50, 50, '\\'), "C:\\" + std::string(20, 'a') + "\\...\\123456");
}

TEST(ShortenPathChars, FallsBackToTheTail) {
    const std::string path = "C:\\averyveryverylongfilename.txt";
    // The tail holds max - 2 characters, so with the three dots the result is one longer than the
    // limit: 18 + 3 = 21 for 20.
    EXPECT_EQ(ShortenPathChars(path, 20, '\\'), "..." + path.substr(path.size() - 18));
    EXPECT_EQ(ShortenPathChars(path, 20, '\\').size(), 21u);
    // No delimiter at all, and a delimiter only at the end.
    EXPECT_EQ(ShortenPathChars("abcdefghijklmnopqrstuvwxyz", 10), "...stuvwxyz");
    EXPECT_EQ(ShortenPathChars("abcdefghijklmnopqrstuvwxyz/", 10), "...tuvwxyz/");
    // Even the shortest candidate is too long.
    EXPECT_EQ(ShortenPathChars("/a/bbbbbbbbbbbbbbbbbbbb/averylongfilename.txt", 15), "...gfilename.txt");
    EXPECT_EQ(ShortenPathChars("/x/y", 1), "...");
    EXPECT_EQ(ShortenPathChars("äöü/äöü", 4), "...öü");
}

// In the first three lines each result is the next input: the first folder gives way to "...",
// then the folder after the dots is swallowed while they stay. Dots alone, a lone delimiter or a
// text without one give an empty string.
TEST(DropFirstDir, StepByStep) {
    EXPECT_EQ(DropFirstDir("\\Program Files\\Data\\Sub\\", '\\'), "\\...\\Data\\Sub\\");
    EXPECT_EQ(DropFirstDir("\\...\\Data\\Sub\\", '\\'), "\\...\\Sub\\");
    EXPECT_EQ(DropFirstDir("\\...\\Sub\\", '\\'), "\\...\\");
    EXPECT_EQ(DropFirstDir("...\\", '\\'), "");
    EXPECT_EQ(DropFirstDir("\\", '\\'), "");
    EXPECT_EQ(DropFirstDir("a/b/", '/'), ".../b/");
    EXPECT_EQ(DropFirstDir(NativeName("a/b/")), NativeName(".../b/"));
    EXPECT_EQ(DropFirstDir("nodelimiter"), "");
    // A folder whose name begins with a dot is dropped whole, like any other.
    EXPECT_EQ(DropFirstDir("/.a/b/c/", '/'), "/.../b/c/");
}

TEST(ShortenPathToWidth, NarrowsUntilItFits) {
    const TTextWidth chars = [](std::string_view s) { return static_cast<int>(s.size()); };
    const std::string path = "C:\\Program Files\\Data\\Sub\\file.txt";
    const std::vector<std::string> steps = {
        path, "C:\\...\\Data\\Sub\\file.txt", "C:\\...\\Sub\\file.txt", "C:\\...\\file.txt", "...\\file.txt", "file.txt",
    };
    // The limit is the exact width of the expected step, so a candidate that just fits must be
    // taken and the wider ones before it refused. After the folders the drive goes, then the dots.
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(ShortenPathToWidth(path, chars, static_cast<int>(steps[i].size()), '\\'), steps[i]) << i;
    EXPECT_EQ(ShortenPathToWidth(path, chars, 3, '\\'), "file.txt");  // the name alone stays
    EXPECT_EQ(ShortenPathToWidth("averyveryverylongname.txt", chars, 5, '\\'), "averyveryverylongname.txt");
    EXPECT_EQ(ShortenPathToWidth("/home/me/Data/file.txt", chars, 17, '/'), "/.../file.txt");
    EXPECT_EQ(ShortenPathToWidth(NativeName("/home/me/Data/file.txt"), chars, 17), NativeName("/.../file.txt"));
    EXPECT_EQ(ShortenPathToWidth("/home/me/Data/file.txt", chars, 100, '/'), "/home/me/Data/file.txt");
}

TEST(ShortenPathToWidth, EndsEvenWithAMeasureThatNeverFits) {
    // Nothing fits, so the shortening has to stop by running out of parts to drop; the bare name
    // is returned although it is too wide.
    const TTextWidth huge = [](std::string_view) { return 1000000; };
    EXPECT_EQ(ShortenPathToWidth(NativeName("/a/b/c/d/e/f.txt"), huge, 10), "f.txt");
    // With a backslash as the delimiter, "C:" is taken as a drive and dropped.
    EXPECT_EQ(ShortenPathToWidth("C:x", huge, 1, '\\'), "x");
    // With "/" as the delimiter a colon is part of a name.
    EXPECT_EQ(ShortenPathToWidth("a:b.txt", huge, 1, '/'), "a:b.txt");
    EXPECT_EQ(ShortenPathToWidth("/d/C:x/a:b.txt", huge, 1, '/'), "a:b.txt");
}

// The number counts against four components, so 4 - n are cut from the end whatever the text
// holds: "3.1" with 3 loses one and becomes "3". A 9 cuts nothing, and the last component stays
// even when more should go.
TEST(VersionText, DropsComponents) {
    EXPECT_EQ(VersionText("3.1.0.0", 3), "Version 3.1.0");
    EXPECT_EQ(VersionText("3.1.0.0", 2), "Version 3.1");
    EXPECT_EQ(VersionText("3.1.0.0", 4), "Version 3.1.0.0");
    EXPECT_EQ(VersionText("3.1.0.0", 9), "Version 3.1.0.0");
    EXPECT_EQ(VersionText("3.1", 3), "Version 3");
    EXPECT_EQ(VersionText("3", 3), "Version 3");
    EXPECT_EQ(VersionText(" - Vers. 2.5", 3), "Version  - Vers. 2");
    EXPECT_EQ(VersionText("", 3), "Version ");
}

TEST(GetProgramVersion, ReadsTheProgramsOwnRecord) {
    std::string name, date;
    GetProgramVersion("QvRestore", " - Vers. 2.5", MakerLine(), 3, name, date);
    const std::string& version = ProgramVersionInfo().Version;
    ASSERT_TRUE(std::regex_match(version, std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << version;
    // Asking for 3 components cuts the last of four, as rfind does here; the version text passed
    // in does not show up in the name.
    EXPECT_EQ(name, "QvRestore (Version " + version.substr(0, version.rfind('.')) + ")");
    EXPECT_EQ(ProgramVersionInfo().InternalName, "QvRestore");
    EXPECT_FALSE(date.empty());
}

TEST(ShortDateText, FollowsTheGivenFormat) {
    SetShortDateFormat("%d.%m.%Y");
    std::tm parts {};
    parts.tm_year = 2026 - 1900;
    parts.tm_mon = 11;
    parts.tm_mday = 16;
    // Noon keeps the date clear of an hour's shift over midnight, and tm_isdst = -1 lets mktime
    // work out daylight saving itself.
    parts.tm_hour = 12;
    parts.tm_isdst = -1;
    EXPECT_EQ(ShortDateText(std::mktime(&parts)), "16.12.2026");
    SetShortDateFormat("%m/%d/%y");
    EXPECT_EQ(ShortDateText(std::mktime(&parts)), "12/16/26");
}

TEST(MakerTexts, LineAndBlock) {
    EXPECT_EQ(MakerLine(), "\u00A9 2004-2026 QvRestore developers");
    EXPECT_EQ(MakerBlock(), MakerLine() + kLineBreak + "Worldwide");
}

// The part before the first colon must be a beginning of the key, in any case; an empty one
// counts, "ln" does not. On a match the argument is cut in place to what follows the colon,
// otherwise it is left alone.
TEST(MatchOption, AbbreviationsOfTheKey) {
    struct Case {
        const char* Arg;
        const char* Key;
        bool Match;
        const char* After;
    } cases[] = {
        {"lang:de", "lang", true, "de"},
        {"l:fr", "lang", true, "fr"},
        {"La:de", "lang", true, "de"},
        {"LANG:de", "lang", true, "de"},
        {":de", "lang", true, "de"},
        {"language:de", "lang", false, "language:de"},
        {"x:de", "lang", false, "x:de"},
        {"lang", "lang", false, "lang"},
        {"ini:/etc/conf/x.ini", "ini", true, "/etc/conf/x.ini"},
        {"i:C:\\conf\\x.ini", "ini", true, "C:\\conf\\x.ini"},  // only the first ":" separates
        {"lang:", "lang", true, ""},
        {"ln:de", "lang", false, "ln:de"},
    };
    for (const Case& c : cases) {
        std::string arg = c.Arg;
        EXPECT_EQ(MatchOption(arg, c.Key), c.Match) << c.Arg;
        EXPECT_EQ(arg, c.After) << c.Arg;
    }
}
