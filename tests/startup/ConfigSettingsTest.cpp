// Section "Config" of the settings file as the window reads and writes it.
#include "startup/ConfigSettings.h"

#include "core/SysInfo.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace qv;
using qvtest::NativeLines;
using qvtest::ReadText;
using qvtest::TempDir;
using qvtest::WriteText;

namespace {

// Writes small settings files into a temporary folder, reads them into a TConfigSettings and
// compares the fields, then writes settings and compares the text of the file. Each read starts
// from the defaults built here, so a key that is absent or can't be used shows up as its default
// value. Reading and writing are also chained, to see that what is written reads back the same and
// that the rest of the file survives. The last tests cover the day numbers that RestoreDate stores
// and the name of the settings file.
TConfigSettings Design() { return DefaultConfigSettings(100, 120, 480, 700); }

// Drops the load result; the tests that care about it call ReadConfigSettings themselves.
TConfigSettings ReadFrom(const std::string& file) {
    TConfigSettings s = Design();
    ReadConfigSettings(file, s);
    return s;
}

}  // namespace

TEST(ConfigSettings, NoSettingsFileGivesEveryDefault) {
    TempDir dir;
    TConfigSettings s = Design();
    // A missing file has a result of its own, and the settings passed in keep their defaults.
    EXPECT_EQ(ReadConfigSettings(dir / "none.ini", s), TIniLoad::ilMissing);
    EXPECT_EQ(s.Top, 100);
    EXPECT_EQ(s.Left, 120);
    EXPECT_EQ(s.Height, 480);
    EXPECT_EQ(s.Width, 700);
    // Split is not among the values given to the defaults function, so this number is the
    // function's own.
    EXPECT_EQ(s.Split, 201);
    EXPECT_EQ(s.Source, "");
    EXPECT_EQ(s.Target, "");
    EXPECT_EQ(s.Mode, TModeSetting::msFiles);
    EXPECT_TRUE(s.ReadProtected);
    EXPECT_TRUE(s.Unpack);
    EXPECT_EQ(s.Timespan, 2);
    EXPECT_FALSE(s.IgnoreDst);
    EXPECT_EQ(s.RestoreDate, TodayDayNumber());
    EXPECT_EQ(s.SubDirMask, "*.*");
    EXPECT_EQ(s.DriveID, "");
    EXPECT_FALSE(qvtest::Exists(dir / "none.ini")) << "reading never writes";
}

// A number outside the known modes, such as 7 or -1, reads as msSchedule, while a text that is no
// number gives the default msFiles. RestoreDate follows the second rule: "41275.5" is no whole
// number and gives today.
TEST(ConfigSettings, StoredValuesAsTheWindowSeesThem) {
    TempDir dir;
    struct Case {
        const char* Lines;  // of section Config
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*Check)(const TConfigSettings&);
    } cases[] = {
        {"Mode=7", [](const TConfigSettings& s) { EXPECT_EQ(s.Mode, TModeSetting::msSchedule); }},
        {"Mode=-1", [](const TConfigSettings& s) { EXPECT_EQ(s.Mode, TModeSetting::msSchedule); }},
        {"Mode=0", [](const TConfigSettings& s) { EXPECT_EQ(s.Mode, TModeSetting::msDirectory); }},
        {"Mode=1", [](const TConfigSettings& s) { EXPECT_EQ(s.Mode, TModeSetting::msFiles); }},
        {"Mode=files", [](const TConfigSettings& s) { EXPECT_EQ(s.Mode, TModeSetting::msFiles); }},
        {"IgnoreDst=5", [](const TConfigSettings& s) { EXPECT_TRUE(s.IgnoreDst); }},
        {"IgnoreDst=1", [](const TConfigSettings& s) { EXPECT_TRUE(s.IgnoreDst); }},
        {"IgnoreDst=0\nUnpack=0\nReadProtected=0",
         [](const TConfigSettings& s) { EXPECT_FALSE(s.IgnoreDst || s.Unpack || s.ReadProtected); }},
        {"Unpack=true", [](const TConfigSettings& s) { EXPECT_TRUE(s.Unpack); }},
        {"Timespan=abc", [](const TConfigSettings& s) { EXPECT_EQ(s.Timespan, 2); }},
        {"Timespan=9000", [](const TConfigSettings& s) { EXPECT_EQ(s.Timespan, 9000); }},
        {"Top=-20\nwidth=1024\nSPLIT=300",
         [](const TConfigSettings& s) {
             // The keys "width" and "SPLIT" are found whatever their case, and Left, which the
             // lines do not name, keeps its default.
             EXPECT_EQ(s.Top, -20);
             EXPECT_EQ(s.Width, 1024);
             EXPECT_EQ(s.Split, 300);
             EXPECT_EQ(s.Left, 120);
         }},
        {"RestoreDate=41275", [](const TConfigSettings& s) { EXPECT_EQ(s.RestoreDate, 41275); }},
        {"RestoreDate=41275.5", [](const TConfigSettings& s) { EXPECT_EQ(s.RestoreDate, TodayDayNumber()); }},
        {"Source=/backup/BD1\nTarget=/home/anna/Wiederhergestellt – ä\nSubDirMask=BD*\nDriveID=LwE",
         [](const TConfigSettings& s) {
             EXPECT_EQ(s.Source, "/backup/BD1");
             EXPECT_EQ(s.Target, "/home/anna/Wiederhergestellt – ä");
             EXPECT_EQ(s.SubDirMask, "BD*");
             EXPECT_EQ(s.DriveID, "LwE");
         }},
        {"SubDirMask=", [](const TConfigSettings& s) { EXPECT_EQ(s.SubDirMask, ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Lines);
        // The same file is replaced for each case, so no line of an earlier case is left in it.
        WriteText(dir / "a.ini", std::string("[Config]\n") + c.Lines + "\n");
        c.Check(ReadFrom(dir / "a.ini"));
    }
}

TEST(ConfigSettings, WrittenInTheOrderOfTheTableWithModeAsANumber) {
    TempDir dir;
    TConfigSettings s = Design();
    s.Source = "/backup";
    s.Target = "/home/anna/ziel";
    s.Mode = TModeSetting::msSchedule;
    s.Unpack = false;
    s.Timespan = 10;
    s.IgnoreDst = true;
    s.RestoreDate = DayNumberOfDate(2013, 1, 1);
    s.DriveID = "LwE";
    ASSERT_TRUE(WriteConfigSettings(dir / "a.ini", s));
    // The whole section is expected, including values still at their defaults such as Top=100.
    // Flags are stored as 0 or 1, and the date 2013-01-01 as the day number 41275.
    EXPECT_EQ(ReadText(dir / "a.ini"),
              NativeLines("[Config]\nTop=100\nLeft=120\nHeight=480\nWidth=700\nSplit=201\nSource=/backup\n"
                          "Target=/home/anna/ziel\nMode=2\nReadProtected=1\nUnpack=0\nTimespan=10\nIgnoreDst=1\n"
                          "RestoreDate=41275\nSubDirMask=*.*\nDriveID=LwE\n"));

    // A stored 7 reads as From schedule and is written back as 2.
    WriteText(dir / "b.ini", "[Config]\nMode=7\n");
    TConfigSettings read = ReadFrom(dir / "b.ini");
    ASSERT_TRUE(WriteConfigSettings(dir / "b.ini", read));
    EXPECT_EQ(ReadFrom(dir / "b.ini").Mode, TModeSetting::msSchedule);
    // The mode read back can't tell 7 from 2, as both give msSchedule, so the text itself is
    // searched.
    EXPECT_NE(ReadText(dir / "b.ini").find(NativeLines("Mode=2\n")), std::string::npos);
}

TEST(ConfigSettings, AWriteKeepsOtherSectionsAndKeys) {
    TempDir dir;
    // The section and its key are in lower case, and Top also stands in a section of its own
    // above. The write has to find [config] all the same and leave the other Top=0 alone.
    WriteText(dir / "a.ini",
              "[DirDialog]\nHistory0=/a\nTop=0\n[config]\ntarget=/old\nLegacy=1\n[Quorvel]\nLangID=de\n");
    TConfigSettings s = ReadFrom(dir / "a.ini");
    EXPECT_EQ(s.Target, "/old");
    s.Target = "/new";
    ASSERT_TRUE(WriteConfigSettings(dir / "a.ini", s));
    const std::string text = ReadText(dir / "a.ini");
    EXPECT_NE(text.find(NativeLines("[DirDialog]\nHistory0=/a\nTop=0\n")), std::string::npos) << text;
    // Searched without its line end and neighbours, so its place within the section is left open.
    EXPECT_NE(text.find("Legacy=1"), std::string::npos) << text;
    EXPECT_NE(text.find(NativeLines("[Quorvel]\nLangID=de\n")), std::string::npos) << text;
    EXPECT_EQ(ReadFrom(dir / "a.ini").Target, "/new");
}

TEST(ConfigSettings, ATextWithALineBreakKeepsTheOldValue) {
    TempDir dir;
    WriteText(dir / "a.ini", "[Config]\nSource=/old\n");
    TConfigSettings s = ReadFrom(dir / "a.ini");
    // Written as it stands, this text would add a second [Config] section with its own Mode line.
    s.Source = "/evil\n[Config]\nMode=0";
    s.Timespan = 30;
    // False means that at least one value was refused, not that nothing was written: Timespan=30
    // still reaches the file.
    EXPECT_FALSE(WriteConfigSettings(dir / "a.ini", s));
    const TConfigSettings back = ReadFrom(dir / "a.ini");
    EXPECT_EQ(back.Source, "/old");
    EXPECT_EQ(back.Timespan, 30) << "the other keys are written";
    EXPECT_EQ(back.Mode, TModeSetting::msFiles);
}

TEST(ConfigSettings, AnUnparsableFileGivesTheDefaultsUntilTheWindowWritesIt) {
    TempDir dir;
    // The length is given because the text holds two zero bytes: 15 characters and the two zeros
    // make 17. Without it the string would end at the first zero.
    const std::string binary("[Config]\nMode=0\0\0", 17);
    WriteText(dir / "a.ini", binary);
    TConfigSettings s = Design();
    EXPECT_EQ(ReadConfigSettings(dir / "a.ini", s), TIniLoad::ilUnparsable);
    // The Mode=0 in the file would mean msDirectory; the default shows that nothing of an
    // unparsable file is taken over.
    EXPECT_EQ(s.Mode, TModeSetting::msFiles);
    EXPECT_EQ(ReadText(dir / "a.ini"), binary);
    s.Mode = TModeSetting::msDirectory;
    ASSERT_TRUE(WriteConfigSettings(dir / "a.ini", s));
    EXPECT_EQ(ReadFrom(dir / "a.ini").Mode, TModeSetting::msDirectory);
}

TEST(ConfigSettings, DayNumbersCountFrom1899_12_30) {
    // Day 0 is 1899-12-30, and earlier dates are negative. 1900-03-01 is 61: 2 days to the first
    // of January, 31 for January and 28 for February, as 1900 was no leap year.
    struct Case {
        int Year, Month, Day;
        int32_t Number;
    } cases[] = {
        {2013, 1, 1, 41275}, {1899, 12, 30, 0}, {1900, 3, 1, 61}, {2024, 2, 29, 45351}, {1800, 1, 1, -36522},
    };
    for (const Case& c : cases) EXPECT_EQ(DayNumberOfDate(c.Year, c.Month, c.Day), c.Number) << c.Year;
    const std::time_t now = std::time(nullptr);
    const std::tm* localNow = std::localtime(&now);
    ASSERT_TRUE(localNow);
    // localtime returns a pointer to shared storage that a later call may overwrite, so the value
    // is copied before going on.
    const std::tm local = *localNow;
    // Taken after the local time above, so midnight can fall between the two; the comparison
    // allows one day of difference.
    const int32_t today = TodayDayNumber();
    // Around midnight the day may just have changed.
    EXPECT_LE(std::abs(today - DayNumberOfDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)), 1);
}

TEST(ConfigSettings, TheSettingsFileIsNamedAfterTheProgram) {
    EXPECT_EQ(SettingsFileName("/home/anna/.config/Quorvel5/"), "/home/anna/.config/Quorvel5/" + PrgName() + ".ini");
    // The name is that of the running test program, so renaming the test executable means changing
    // this text too.
    EXPECT_EQ(PrgName(), "qv_startup_tests");
}
