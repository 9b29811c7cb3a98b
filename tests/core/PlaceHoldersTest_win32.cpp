// The placeholders over the shell's known folders and the profile variables of Windows.
#include <gtest/gtest.h>

#include "KnownFolder_win32.h"

#include "ScopedEnv.h"
#include "core/PlaceHolders.h"
#include "core/WideText_win32.h"

using namespace qv;
using qvtest::KnownFolder;

namespace {

// Fixes three profile variables for each test, so the placeholders read from them have known
// values. The other folders come from the shell and cannot be set this way, so their values are
// compared with what KnownFolder returns.
class WindowsPlaceholders : public ::testing::Test {
protected:
    void SetUp() override {
        FEnv.Set("USERPROFILE", "C:\\Users\\tester");
        FEnv.Set("ALLUSERSPROFILE", "C:\\ProgramData");
        FEnv.Set("PUBLIC", "C:\\Users\\Public");
    }
    qvtest::ScopedEnv FEnv;
};

}  // namespace

TEST_F(WindowsPlaceholders, FoldersOfBothTables) {
    const std::string appData = KnownFolder(FOLDERID_RoamingAppData);
    // An empty value would let a missing folder pass, since both sides of the next comparisons
    // would shrink alike.
    ASSERT_FALSE(appData.empty());
    EXPECT_EQ(ExpandPlaceholders("%appdata%\\Backup\\settings.cfg"), appData + "\\Backup\\settings.cfg");
    EXPECT_EQ(ExpandPlaceholders("%apppath%\\x"), appData + "\\x");
    EXPECT_EQ(ExpandPlaceholders("%localappdata%\\x"), KnownFolder(FOLDERID_LocalAppData) + "\\x");
    EXPECT_EQ(ExpandPlaceholders("%perspath%\\q.ini"), KnownFolder(FOLDERID_Documents) + "\\q.ini");
    // The profile comes from USERPROFILE as SetUp set it, not from the shell.
    EXPECT_EQ(ExpandPlaceholders("%profile%\\x"), "C:\\Users\\tester\\x");
    EXPECT_EQ(ExpandPlaceholders("%desktop%"), KnownFolder(FOLDERID_Desktop));
    EXPECT_EQ(ExpandPlaceholders("%allusersprofile%|%programdata%|%public%"),
              "C:\\ProgramData|C:\\ProgramData|C:\\Users\\Public");
    // The brackets keep the values apart, so an empty or swapped one shows. "%progfiles%" and
    // "%programfiles%" are two names for one folder.
    EXPECT_EQ(ExpandPlaceholders("[%favorites%][%progfiles%][%programfiles%][%commonprogramfiles%]"
                                 "[%programfiles(x86)%][%commonprogramfiles(x86)%]"),
              "[" + KnownFolder(FOLDERID_Favorites) + "][" + KnownFolder(FOLDERID_ProgramFiles) + "][" +
                  KnownFolder(FOLDERID_ProgramFiles) + "][" + KnownFolder(FOLDERID_ProgramFilesCommon) + "][" +
                  KnownFolder(FOLDERID_ProgramFilesX86) + "][" + KnownFolder(FOLDERID_ProgramFilesCommonX86) + "]");
}

TEST_F(WindowsPlaceholders, AnyLetterCaseAndEveryOccurrence) {
    EXPECT_EQ(ExpandPlaceholders("%PROFILE%\\a"), "C:\\Users\\tester\\a");
    // Both spellings are replaced in one call, and the ";" between them stays.
    EXPECT_EQ(ExpandPlaceholders("%Public%;%public%"), "C:\\Users\\Public;C:\\Users\\Public");
}

TEST_F(WindowsPlaceholders, ValuesAreExpandedByLaterTokensOnly) {
    // "%profile%" comes before "%user%" in the table, so "%user%" inside its value is replaced...
    FEnv.Set("USERPROFILE", "C:\\c%user%d");
    // "%profile%" first gives "C:\c%user%d"; the later "%user%" token then becomes empty, which
    // leaves "C:\cd".
    EXPECT_EQ(ExpandPlaceholders("%profile%"), "C:\\cd");
    // ...while "%allusersprofile%" comes after it and its value stays as it is.
    FEnv.Set("ALLUSERSPROFILE", "C:\\c%user%d");
    EXPECT_EQ(ExpandPlaceholders("%allusersprofile%"), "C:\\c%user%d");
    // A value that holds its own token does not loop.
    FEnv.Set("ALLUSERSPROFILE", "C:\\x%allusersprofile%");
    // The text put in is not searched again for the same token, so one replacement is made and the
    // expansion ends.
    EXPECT_EQ(ExpandPlaceholders("%allusersprofile%"), "C:\\x%allusersprofile%");
}
