// The placeholders over the XDG folders.
#include "PlaceholdersFixture.h"
#include "support/TestSupport.h"
#include "core/PlaceHolders.h"

#include <gtest/gtest.h>

using namespace qv;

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
