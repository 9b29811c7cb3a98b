/*
 * Checks where folders, program paths and the interface language come from on POSIX: environment
 * variables, the user-dirs.dirs file or fixed defaults. Tests that change variables do so through
 * ScopedEnv, often inside a FakeHome, and then call functions that read the environment anew each
 * time. The name set by SetAppSubDir is shared by the whole program, so a test that changes it
 * must put it back.
 */
#include "ScopedEnv.h"
#include "support/TestSupport.h"
#include "core/SysInfo.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace qv;
using qvtest::ScopedEnv;
using qvtest::TempDir;

namespace {

bool IsDir(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A private home with its own XDG folders.
struct FakeHome {
    TempDir Dir;
    // Declared after Dir and so destroyed first: HOME is restored before the folder it names is
    // removed.
    ScopedEnv Env;
    FakeHome() {
        Env.Set("HOME", Dir.Path());
        // Values from the session that runs the tests would override the defaults below HOME.
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS"}) Env.Unset(v);
    }
    // Replaces the whole file, so entries from an earlier call are gone.
    void UserDirs(const std::string& text) {
        qvtest::MakeDirs(Dir / ".config");
        qvtest::WriteText(Dir / ".config/user-dirs.dirs", text);
    }
};

}  // namespace

TEST(SpecialFolders, XdgBaseDirectoriesWithHomeDefaults) {
    FakeHome home;
    EXPECT_EQ(GetSpecialFolder(CSIDL_APPDATA), home.Dir / ".config");
    EXPECT_EQ(GetSpecialFolder(CSIDL_LOCAL_APPDATA), home.Dir / ".local/share");
    EXPECT_EQ(GetSpecialFolder(CSIDL_PERSONAL), home.Dir.Path());
    EXPECT_EQ(GetSpecialFolder(CSIDL_DESKTOP), home.Dir / "Desktop");
    // Folders without a counterpart here and unknown numbers give an empty string, not an error.
    for (int n : {CSIDL_FAVORITES, CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86, CSIDL_PROGRAM_FILES_COMMON,
                  CSIDL_PROGRAM_FILES_COMMONX86, 99, -1})
        EXPECT_EQ(GetSpecialFolder(n), "") << n;

    // The closing "/" is dropped from the result, so callers add their own delimiter.
    home.Env.Set("XDG_CONFIG_HOME", "/some/config/");
    home.Env.Set("XDG_DATA_HOME", "/some/data");
    EXPECT_EQ(GetSpecialFolder(CSIDL_APPDATA), "/some/config");
    EXPECT_EQ(GetSpecialFolder(CSIDL_LOCAL_APPDATA), "/some/data");
    // Relative values are invalid and ignored.
    home.Env.Set("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(GetSpecialFolder(CSIDL_APPDATA), home.Dir / ".config");
}

TEST(SpecialFolders, UserDirsFile) {
    FakeHome home;
    home.UserDirs(
        "# written by xdg-user-dirs-update\n"
        "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
        "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
        "  XDG_DOCUMENTS_DIR=\"/data/My \\\"Docs\\\"/\"\n"
        "XDG_PUBLICSHARE_DIR=\"$HOMEX/Public\"\n"
        "XDG_MUSIC_DIR=\"$HOME/Musik\n");
    EXPECT_EQ(GetSpecialFolder(CSIDL_DESKTOP), home.Dir / "Schreibtisch");
    // Leading blanks are skipped, an escaped quote becomes a plain one and the closing "/" goes.
    EXPECT_EQ(GetSpecialFolder(CSIDL_PERSONAL), "/data/My \"Docs\"");  // the last assignment wins
    EXPECT_EQ(GetPublicDir(), "");  // "$HOMEX" is neither $HOME nor absolute
    home.UserDirs("XDG_PUBLICSHARE_DIR=\"$HOME/Öffentlich\"\n");
    EXPECT_EQ(GetPublicDir(), home.Dir / "Öffentlich");
    // With no XDG_DOCUMENTS_DIR entry left, the home folder is the answer again.
    EXPECT_EQ(GetSpecialFolder(CSIDL_PERSONAL), home.Dir.Path());
}

TEST(SpecialFolders, NothingKnownWithoutHome) {
    ScopedEnv env;
    for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) env.Unset(v);
    EXPECT_EQ(GetSpecialFolder(CSIDL_APPDATA), "");
    EXPECT_EQ(GetSpecialFolder(CSIDL_PERSONAL), "");
    // Without HOME the profile falls back to the system folder, "/etc" here.
    EXPECT_EQ(GetProfileDir(), GetWindowsDir());
}

TEST(ProgramFolders, SettingsFolderIsCreatedBelowTheConfigFolder) {
    FakeHome home;
    // Neither "deep" nor "config" exists yet, so the creating call has to make the parents too.
    home.Env.Set("XDG_CONFIG_HOME", home.Dir / "deep/config");
    std::string settings, documents, programFiles;
    GetProgramFolders(settings, documents, programFiles, false);
    EXPECT_EQ(settings, home.Dir / "deep/config/Quorvel5/");
    // With false as the last argument the path is only computed.
    EXPECT_FALSE(IsDir(settings));
    GetProgramFolders(settings, documents, programFiles, true);
    EXPECT_EQ(settings, home.Dir / "deep/config/Quorvel5/");
    EXPECT_TRUE(IsDir(settings));
    struct stat st {};
    ASSERT_EQ(::stat(settings.c_str(), &st), 0);
    // No bit for group or others may be set: 0700 passes, while 0755 would leave 055.
    EXPECT_EQ(st.st_mode & 077, 0u) << "created private";
    EXPECT_EQ(documents, home.Dir.Path() + "/");
    // This system has no such folder, and an empty path plus the delimiter gives "/".
    EXPECT_EQ(programFiles, "/");
}

TEST(ProgramFolders, NoApplicationDataFolderGivesTheProgramFolder) {
    ScopedEnv env;
    for (const char* v : {"HOME", "XDG_CONFIG_HOME"}) env.Unset(v);
    std::string settings, documents, programFiles;
    GetProgramFolders(settings, documents, programFiles, true);
    EXPECT_EQ(settings, PrgPath());
    EXPECT_EQ(documents, "/");
}

TEST(ProgramFolders, UncreatableSettingsFolderGivesTheProgramFolder) {
    FakeHome home;
    qvtest::WriteText(home.Dir / "afile", "x");
    // A file stands where a parent folder is needed, so creation fails even for root.
    home.Env.Set("XDG_CONFIG_HOME", home.Dir / "afile/config");
    std::string settings, documents, programFiles;
    GetProgramFolders(settings, documents, programFiles, true);
    EXPECT_EQ(settings, PrgPath());
}

TEST(ProgramFolders, SubFolderNameIsSettable) {
    FakeHome home;
    SetAppSubDir("Other\\");
    EXPECT_EQ(AppSubDir(), "Other/");
    std::string settings, documents, programFiles;
    GetProgramFolders(settings, documents, programFiles, true);
    // Put back before the checks, as other tests expect the usual name; settings already holds the
    // result.
    SetAppSubDir("Quorvel5/");
    EXPECT_EQ(settings, home.Dir / ".config/Other/");
    EXPECT_TRUE(IsDir(settings));
}

TEST(ProgramPaths, NameAndFolderOfTheRunningFile) {
    EXPECT_EQ(PrgName(), "qv_core_tests");
    ASSERT_FALSE(PrgPath().empty());
    EXPECT_EQ(PrgPath().back(), '/');
    EXPECT_EQ(ProgramFile(), PrgPath() + PrgName());
    EXPECT_EQ(::access(ProgramFile().c_str(), X_OK), 0);
}

TEST(SystemValues, TempProfileAndOthers) {
    ScopedEnv env;
    env.Set("TMPDIR", "/var/tmp/x");
    EXPECT_EQ(GetTempDir(), "/var/tmp/x/");
    env.Set("TMPDIR", "/var/tmp/y/");
    EXPECT_EQ(GetTempDir(), "/var/tmp/y/");
    // A relative TMPDIR is treated as if it were not set.
    env.Set("TMPDIR", "relative");
    EXPECT_EQ(GetTempDir(), "/tmp/");
    env.Unset("TMPDIR");
    EXPECT_EQ(GetTempDir(), "/tmp/");

    env.Set("HOME", "/home/someone/");
    EXPECT_EQ(GetProfileDir(), "/home/someone");
    EXPECT_EQ(GetWindowsDir(), "/etc");

    env.Unset("XDG_CONFIG_DIRS");
    EXPECT_EQ(GetAllUsersDir(), "/etc/xdg");
    env.Set("XDG_CONFIG_DIRS", "/opt/xdg:/etc/xdg");
    // Only the first entry of the list counts.
    EXPECT_EQ(GetAllUsersDir(), "/opt/xdg");

    EXPECT_FALSE(GetLogonUserName().empty());
    const std::string host = GetLocalComputerName();
    EXPECT_FALSE(host.empty());
    EXPECT_EQ(host.find('.'), std::string::npos);
    EXPECT_EQ(IsNative64(), sizeof(void*) == 8);
}

TEST(UserLanguage, FromLocaleVariables) {
    ScopedEnv env;
    for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) env.Unset(v);
    EXPECT_EQ(GetUserUILanguage(), 0);
    // From here each variable added outranks the ones before it: LANG, LC_MESSAGES, LC_ALL,
    // LANGUAGE.
    env.Set("LANG", "fr_FR.UTF-8");
    EXPECT_EQ(GetUserUILanguage(), 0x040C);
    env.Set("LC_MESSAGES", "it_IT");
    EXPECT_EQ(GetUserUILanguage(), 0x0410);
    env.Set("LC_ALL", "es_ES");
    EXPECT_EQ(GetUserUILanguage(), 0x040A);
    env.Set("LANGUAGE", "de:en");
    EXPECT_EQ(GetUserUILanguage(), 0x0407);
    // Empty counts as unset, so LC_ALL with es_ES decides again.
    env.Set("LANGUAGE", "");
    EXPECT_EQ(GetUserUILanguage(), 0x040A);
}
