#include "ScopedEnv.h"
#include "support/TestSupport.h"
#include "core/PlaceHolders.h"
#include "core/SysInfo.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace qv;
using qvtest::ScopedEnv;

class Placeholders : public ::testing::Test {
protected:
    void SetUp() override {
        FEnv.Set("HOME", "/home/tester");
        FEnv.Set("XDG_CONFIG_HOME", "/cfg");
        FEnv.Set("XDG_DATA_HOME", "/data");
        FEnv.Unset("XDG_CONFIG_DIRS");
    }
    ScopedEnv FEnv;
};

TEST_F(Placeholders, FoldersOfBothTables) {
    EXPECT_EQ(ExpandPlaceholders("%appdata%/Backup/settings.cfg"), "/cfg/Backup/settings.cfg");
    EXPECT_EQ(ExpandPlaceholders("%apppath%/x"), "/cfg/x");
    EXPECT_EQ(ExpandPlaceholders("%localappdata%/x"), "/data/x");
    EXPECT_EQ(ExpandPlaceholders("%profile%/x"), "/home/tester/x");
    EXPECT_EQ(ExpandPlaceholders("%desktop%"), "/home/tester/Desktop");
    EXPECT_EQ(ExpandPlaceholders("%allusersprofile%|%programdata%"), "/etc/xdg|/etc/xdg");
    // Folders this system does not have are empty.
    EXPECT_EQ(ExpandPlaceholders("[%favorites%][%progfiles%][%programfiles%][%commonprogramfiles%]"
                                 "[%programfiles(x86)%][%commonprogramfiles(x86)%]"),
              "[][][][][][]");
}

TEST_F(Placeholders, ProgramFolderWithoutTrailingDelimiter) {
    const std::string folder = PrgPath().substr(0, PrgPath().size() - 1);
    EXPECT_EQ(ExpandPlaceholders("%progpath%"), folder);
    EXPECT_EQ(ExpandPlaceholders("%progpath%/qv.ini"), folder + "/qv.ini");
}

TEST_F(Placeholders, NamesAndEmptyTokens) {
    EXPECT_EQ(ExpandPlaceholders("x%user%y"), "xy");
    EXPECT_EQ(ExpandPlaceholders("x%computer%y"), "xy");
    EXPECT_EQ(ExpandPlaceholders("%username%@%computername%"), GetLogonUserName() + "@" + GetLocalComputerName());
}

TEST_F(Placeholders, OtherTextStays) {
    for (const char* text : {"%temp%/x", "%windir%", "no percent at all", "100%", "%", "%%", "%appdata", "appdata%", ""})
        EXPECT_EQ(ExpandPlaceholders(text), text) << text;
}

TEST_F(Placeholders, AnyLetterCaseAndEveryOccurrence) {
    EXPECT_EQ(ExpandPlaceholders("%APPDATA%/a"), "/cfg/a");
    EXPECT_EQ(ExpandPlaceholders("%AppData%:%appdata%"), "/cfg:/cfg");
}

TEST_F(Placeholders, DocumentsFromUserDirs) {
    qvtest::TempDir dir;
    FEnv.Set("XDG_CONFIG_HOME", dir.Path());
    qvtest::WriteText(dir / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(ExpandPlaceholders("%perspath%/q.ini"), "/home/tester/Dokumente/q.ini");
}

TEST_F(Placeholders, ValuesAreExpandedByLaterTokensOnly) {
    // "%apppath%" comes before "%user%" in the table, so "%user%" inside its value is replaced...
    FEnv.Set("XDG_CONFIG_HOME", "/c%user%d");
    EXPECT_EQ(ExpandPlaceholders("%apppath%"), "/cd");
    // ...while "%appdata%" comes after it and its value stays as it is.
    EXPECT_EQ(ExpandPlaceholders("%appdata%"), "/c%user%d");
    // A value that holds its own token does not loop.
    FEnv.Set("XDG_CONFIG_HOME", "/x%appdata%");
    EXPECT_EQ(ExpandPlaceholders("%appdata%"), "/x%appdata%");
}
