// The system's folders and values on Windows: the known folders of the shell, the environment's profile
// folders, the temporary folder of GetTempPathW and the interface language of GetUserDefaultUILanguage.
// First: the shell's headers define the CSIDL_ names as macros of the same values.
#include "core/SysInfo.h"

#include <gtest/gtest.h>

#include "KnownFolder_win32.h"

#include <string>

#include "ScopedEnv.h"
#include "core/WideText_win32.h"
#include "support/TestSupport.h"

using namespace qv;
using qvtest::KnownFolder;
using qvtest::ScopedEnv;
using qvtest::TempDir;

namespace {

// INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so it must be ruled out or a
// missing path would count as a folder.
bool IsDir(const std::string& path) {
    const DWORD attr = GetFileAttributesW(Utf8ToWide(path).c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

// A settings folder name of its own below the user's application-data folder, removed afterwards.
struct OwnAppSubDir {
    // Process id and tick count keep runs at the same time from sharing a folder. Name has to stay
    // before Folder, whose initial value uses it.
    std::string Name = "qvtest-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64());
    std::string Folder = GetSpecialFolder(CSIDL_APPDATA) + "\\" + Name;
    OwnAppSubDir() { SetAppSubDir(Name + "\\"); }
    ~OwnAppSubDir() {
        // The name is shared by the whole program, so later tests get the usual one back.
        SetAppSubDir("Quorvel5\\");
        // RemoveDirectoryW takes only an empty folder and DeleteFileW only a file, so whichever a
        // test left at Folder is removed and the other call just fails.
        RemoveDirectoryW(Utf8ToWide(Folder).c_str());
        DeleteFileW(Utf8ToWide(Folder).c_str());
    }
};

}  // namespace

TEST(WindowsSpecialFolders, KnownFoldersOfTheShell) {
    const struct {
        int Folder;
        const KNOWNFOLDERID& Id;
    } cases[] = {
        {CSIDL_DESKTOP, FOLDERID_Desktop},
        {CSIDL_PERSONAL, FOLDERID_Documents},
        {CSIDL_FAVORITES, FOLDERID_Favorites},
        {CSIDL_APPDATA, FOLDERID_RoamingAppData},
        {CSIDL_LOCAL_APPDATA, FOLDERID_LocalAppData},
        {CSIDL_PROGRAM_FILES, FOLDERID_ProgramFiles},
        {CSIDL_PROGRAM_FILESX86, FOLDERID_ProgramFilesX86},
        {CSIDL_PROGRAM_FILES_COMMON, FOLDERID_ProgramFilesCommon},
        {CSIDL_PROGRAM_FILES_COMMONX86, FOLDERID_ProgramFilesCommonX86},
    };
    for (const auto& c : cases) {
        const std::string expected = KnownFolder(c.Id);
        // Two empty strings would compare equal, so the shell has to know the folder before the
        // comparison means anything.
        ASSERT_FALSE(expected.empty()) << c.Folder;
        const std::string folder = GetSpecialFolder(c.Folder);
        EXPECT_EQ(folder, expected) << c.Folder;
        EXPECT_NE(folder.back(), '\\') << c.Folder;
    }
    for (int n : {99, -1}) EXPECT_EQ(GetSpecialFolder(n), "") << n;
}

TEST(WindowsProgramFolders, SettingsFolderIsCreatedBelowTheApplicationDataFolder) {
    OwnAppSubDir sub;
    EXPECT_EQ(AppSubDir(), sub.Name + "\\");
    std::string settings, documents, programFiles;
    GetProgramFolders(settings, documents, programFiles, false);
    EXPECT_EQ(settings, sub.Folder + "\\");
    // Without the create flag the path is only worked out.
    EXPECT_FALSE(IsDir(settings));
    GetProgramFolders(settings, documents, programFiles, true);
    EXPECT_EQ(settings, sub.Folder + "\\");
    EXPECT_TRUE(IsDir(settings));
    EXPECT_EQ(documents, KnownFolder(FOLDERID_Documents) + "\\");
    EXPECT_EQ(programFiles, KnownFolder(FOLDERID_ProgramFiles) + "\\");

    // Start-up may hand the name over with "/".
    SetAppSubDir(sub.Name + "/");
    EXPECT_EQ(AppSubDir(), sub.Name + "\\");
}

TEST(WindowsProgramFolders, UncreatableSettingsFolderGivesTheProgramFolder) {
    OwnAppSubDir sub;
    // A file takes the settings folder's place, so "inner" below it cannot be created and the
    // program folder is used instead. The destructor of sub deletes the file through Folder, which
    // does not follow the new name.
    qvtest::WriteText(sub.Folder, "a file where the folder would go");
    SetAppSubDir(sub.Name + "\\inner\\");
    std::string settings, documents, programFiles;
    GetProgramFolders(settings, documents, programFiles, true);
    EXPECT_EQ(settings, PrgPath());
}

TEST(WindowsProgramPaths, NameAndFolderOfTheRunningFile) {
    EXPECT_EQ(PrgName(), "qv_core_tests");
    ASSERT_FALSE(PrgPath().empty());
    EXPECT_EQ(PrgPath().back(), '\\');
    // PrgName() leaves out the extension, so it is added here to rebuild the full path.
    EXPECT_EQ(ProgramFile(), PrgPath() + PrgName() + ".exe");
    wchar_t bare[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, bare, MAX_PATH), 0u);
    // The path must also match what the system itself reports for the running module.
    EXPECT_EQ(ProgramFile(), WideToUtf8(bare));
    EXPECT_TRUE(qvtest::Exists(ProgramFile()));
}

TEST(WindowsSystemValues, TempProfileAndOthers) {
    ScopedEnv env;
    // GetTempPathW takes TMP first, then TEMP.
    TempDir dir;
    env.Set("TMP", dir.Path());
    EXPECT_EQ(GetTempDir(), dir.Path() + "\\");
    wchar_t bare[MAX_PATH + 1];
    // The system's own answer already ends in a backslash, so GetTempDir() must not add a second
    // one.
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, bare), 0u);
    EXPECT_EQ(GetTempDir(), WideToUtf8(bare));

    wchar_t windows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    EXPECT_EQ(GetWindowsDir(), WideToUtf8(windows));

    // The environment's folders; a variable that is not set gives no literal "%NAME%".
    env.Set("USERPROFILE", "C:\\Users\\someone");
    EXPECT_EQ(GetProfileDir(), "C:\\Users\\someone");
    env.Unset("USERPROFILE");
    // Without its variable the profile folder falls back to the Windows folder, and so does the
    // folder for all users below.
    EXPECT_EQ(GetProfileDir(), GetWindowsDir());
    env.Set("ALLUSERSPROFILE", "C:\\ProgramData");
    EXPECT_EQ(GetAllUsersDir(), "C:\\ProgramData");
    env.Unset("ALLUSERSPROFILE");
    EXPECT_EQ(GetAllUsersDir(), GetWindowsDir());
    env.Set("PUBLIC", "C:\\Users\\Public");
    EXPECT_EQ(GetPublicDir(), "C:\\Users\\Public");
    env.Unset("PUBLIC");
    // Unlike the two folders above, the public one has no substitute.
    EXPECT_EQ(GetPublicDir(), "");

    EXPECT_FALSE(GetLogonUserName().empty());
    const std::string host = GetLocalComputerName();
    EXPECT_FALSE(host.empty());
    EXPECT_EQ(host.find('.'), std::string::npos);
    EXPECT_EQ(IsNative64(), sizeof(void*) == 8);
}

TEST(WindowsUserLanguage, FromTheSystemNotTheLocaleVariables) {
    const LANGID bare = GetUserDefaultUILanguage();
    EXPECT_EQ(GetUserUILanguage(), bare);
    ScopedEnv env;
    // Picks a language other than the system's, so that reading the variable would change the
    // result: German on a French system (0x040C), otherwise French.
    env.Set("LANG", bare == 0x040C ? "de_DE.UTF-8" : "fr_FR.UTF-8");
    env.Set("LANGUAGE", bare == 0x040C ? "de" : "fr");
    EXPECT_EQ(GetUserUILanguage(), bare);
}
