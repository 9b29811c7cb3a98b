// The choice of language at start-up: command line, the backup program's configuration file, the
// user's language, and the start sequence that switches the translation.
#include "startup/InitProg.h"
#include "startup/LangUtils.h"

#include "core/ScopedEnv.h"
#include "core/SysInfo.h"
#include "core/Translate.h"
#include "core/TranslationFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "core/PathText.h"
#ifdef _WIN32
#include <windows.h>

#include "core/WideText_win32.h"
#endif

using namespace qv;
using qvtest::ScopedEnv;
using qvtest::TempDir;
using qvtest::WriteText;

namespace {

// A private home: no locale variables, the configuration folder inside a temporary folder, the
// start-up values as before the program set them. Windows' application-data folder cannot be moved
// for a test: there the configuration folder is a sub-folder of its own below it, removed afterwards.
struct StartFixture : qvtest::TranslatedTest {
    TempDir Home;
    ScopedEnv Env;
    std::string SubDir;     // the settings folder's name below the application-data folder
    std::string ConfigDir;  // the application-data folder + SubDir
    StartFixture() {
        for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) Env.Unset(v);
#ifdef _WIN32
        SubDir = "qvtest-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64()) + "\\";
#else
        Env.Set("HOME", Home.Path());
        Env.Set("XDG_CONFIG_HOME", Home / "config");
        SubDir = kAppSubDir;
#endif
        SetAppSubDir(SubDir);
        SetCfgFileName(kCfgName);
        SetCurrentLangCode("");
        ConfigDir = AddPathDelim(GetSpecialFolder(CSIDL_APPDATA)) + SubDir;
        qvtest::MakeDirs(ConfigDir);
    }
    ~StartFixture() override {
        SetCfgFileName("");
        SetCurrentLangCode("");
        SetAppSubDir(kAppSubDir);
#ifdef _WIN32
        qvtest::ClearDir(ConfigDir);
        RemoveDirectoryW(Utf8ToWide(ConfigDir).c_str());
#endif
    }
    // Its name in the form InitProg is handed at start.
    std::string SubDirArg() const { return SubDir.substr(0, SubDir.size() - 1) + "/"; }
};

}  // namespace

TEST(StartOptions, LanguageAndConfigurationFolderFromTheCommandLine) {
    struct Case {
        std::vector<std::string> Args;
        const char* Lang;
        const char* Folder;
    } cases[] = {
        {{"/lang:fr"}, "fr", ""},
        {{"-L:de"}, "de", ""},            // "l" begins "lang"
        {{"/language:de"}, "", ""},       // longer than "lang": no option
        {{"/lang:german"}, "ge", ""},     // the first two characters
        {{"/LANG:DE"}, "de", ""},
        {{"/la:d"}, "d", ""},
        {{"/lang:"}, "", ""},
        {{"lang:de", "x:fr"}, "", ""},    // no "/" or "-"
        {{"--lang:de"}, "", ""},
        {{"/:de"}, "de", ""},             // fits both names: the language
        {{"/lang:fr", "-la:de"}, "de", ""},
        {{"/lang:..", "/lang:é"}, "", ""},  // not letters: no code
        {{"/ini:/conf/x.ini"}, "", "/conf/x.ini"},
        {{"-I:/a", "/in:/b/c.ini", "/lang:sv"}, "sv", "/b/c.ini"},
        {{"/inifile:/a"}, "", ""},
        {{"/ini:/x/%user%%computer%y"}, "", "/x/y"},
    };
    for (const Case& c : cases) {
        const TStartOptions o = ParseStartOptions(c.Args);
        EXPECT_EQ(o.LangCode, c.Lang) << c.Args.front();
        EXPECT_EQ(o.ConfigFolder, c.Folder) << c.Args.front();
    }
}

TEST(LangCodes, OfWindowsLanguageIdentifiers) {
    struct Case {
        uint16_t Id;
        const char* Code;
    } cases[] = {
        {0x0407, "de"}, {0x0C07, "de"}, {0x040C, "fr"}, {0x041D, "sv"}, {0x0809, "en"}, {0x0414, "no"},
        {0x0814, "no"}, {0x041A, "hr"}, {0x0427, "lt"}, {0x0411, ""},   {0x0404, ""},   {0x0000, ""},
        {0x040D, ""},   {0x0403, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(LangCodeOfLanguageId(c.Id), c.Code) << std::hex << c.Id;
}

TEST_F(StartFixture, TheUsersLanguageFromTheLocaleVariables) {
#ifdef _WIN32
    // Windows has the user's interface language; the locale variables do not change it.
    const std::string system = LangCodeOfLanguageId(GetUserDefaultUILanguage());
    for (const char* lang : {"", "sv_SE.UTF-8", "ja_JP.UTF-8"}) {
        ScopedEnv env;
        env.Set("LANG", lang);
        env.Set("LANGUAGE", lang);
        std::string code = "x";
        GetWindowsLangCode(code);
        EXPECT_EQ(code, system) << lang;
    }
#else
    struct Case {
        const char* Variable;
        const char* Value;
        const char* Code;
    } cases[] = {
        {"LANGUAGE", "sv", "sv"},          {"LANGUAGE", "sv:de", "sv"}, {"LANG", "ja_JP.UTF-8", ""},
        {"LC_ALL", "fr_CH.UTF-8", "fr"},   {"LC_MESSAGES", "de_AT", "de"}, {"LANG", "C.UTF-8", ""},
        {"LANG", "nb_NO.UTF-8", "no"},     {"LANG", "", ""},
    };
    for (const Case& c : cases) {
        ScopedEnv env;
        env.Set(c.Variable, c.Value);
        std::string code = "x";
        GetWindowsLangCode(code);
        EXPECT_EQ(code, c.Code) << c.Variable << "=" << c.Value;
    }
#endif
}

TEST_F(StartFixture, ConfigurationFileFolder) {
#ifdef _WIN32
    // A name holding a drive or beginning with "\\" is absolute there.
    EXPECT_EQ(ConfigFolderOf("C:\\conf\\x.ini"), "C:\\conf\\");
    EXPECT_EQ(ConfigFolderOf("\\conf"), "\\");
#else
    EXPECT_EQ(ConfigFolderOf("/conf/x.ini"), "/conf/");
    EXPECT_EQ(ConfigFolderOf("/conf"), "/");
#endif
    EXPECT_EQ(ConfigFolderOf("conf"), ConfigDir) << "a relative folder is ignored";
    EXPECT_EQ(ConfigFolderOf(""), ConfigDir);
#ifndef _WIN32
    // (Windows always knows the folder.)
    Env.Unset("XDG_CONFIG_HOME");
    Env.Unset("HOME");
    EXPECT_EQ(ConfigFolderOf(""), PrgPath()) << "no application-data folder";
#endif
}

TEST_F(StartFixture, LanguageFromTheCommandLineOrTheConfigurationFile) {
    TempDir other;
    WriteText(other / "quorvel.cfg", "[Language]\nLangID=Deutsch\n");
    struct Case {
        const char* CfgText;  // of ConfigDir's quorvel.cfg; nullptr: no file
        std::vector<std::string> Args;
        const char* Code;
        std::string CfgFile;
    } cases[] = {
        {"[Language]\nLangID=fr\n", {}, "fr", ConfigDir + "quorvel.cfg"},
        {"[language]\nlangid=ENGLISH\n", {}, "en", ConfigDir + "quorvel.cfg"},
        {"[Language]\nOther=1\n[General]\nLangID=fr\n", {}, "", ConfigDir + "quorvel.cfg"},
        {nullptr, {}, "", ConfigDir + "quorvel.cfg"},
        {"[Language]\nLangID=fr\n", {"/lang:de"}, "de", ConfigDir + "quorvel.cfg"},
        {"[Language]\nLangID=fr\n", {"/ini:" + other / "x.ini"}, "de", other / "quorvel.cfg"},
        {"[Language]\nLangID=fr\n", {"/ini:conf/x.ini"}, "fr", ConfigDir + "quorvel.cfg"},
        {"[Language]\nLangID=../x\n", {}, "", ConfigDir + "quorvel.cfg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.CfgText ? c.CfgText : "no file");
        std::remove((ConfigDir + "quorvel.cfg").c_str());
        if (c.CfgText) WriteText(ConfigDir + "quorvel.cfg", c.CfgText);
        SetCfgFileName(kCfgName);
        std::string code = "x";
        GetLangFromSettings(c.Args, code);
        EXPECT_EQ(code, c.Code);
        EXPECT_EQ(CfgFileName(), c.CfgFile);
    }
    // Without a name of its own the file is named after the program.
    SetCfgFileName("");
    std::string code;
    GetLangFromSettings({}, code);
    EXPECT_EQ(CfgFileName(), PrgPath() + PrgName() + ".cfg");
}

TEST_F(StartFixture, InitProgChoosesTheLanguageAndSwitchesTheTranslation) {
    WriteText(ConfigDir + "quorvel.cfg", "[Language]\nLangID=de\n");
    InitProg(SubDirArg(), kCfgName, {"startup-test-domain"}, {});
    EXPECT_EQ(AppSubDir(), SubDir);
    EXPECT_EQ(CfgFileName(), ConfigDir + "quorvel.cfg");
    EXPECT_EQ(CurrentLangCode(), "de");
    EXPECT_EQ(Translate(kDomainUnits, "Corrupt file"), "Beschädigte Datei");
    const auto domains = RegisteredTextDomains();
    EXPECT_NE(std::find(domains.begin(), domains.end(), "startup-test-domain"), domains.end());

    // The command line wins over the file; the locale comes last.
    // InitTranslations hands the chosen code to gettext through LANGUAGE: start each choice without it.
    Env.Unset("LANGUAGE");
    InitProg(SubDirArg(), kCfgName, {}, {"/lang:fr"});
    EXPECT_EQ(CurrentLangCode(), "fr");
    EXPECT_EQ(Translate(kDomainUnits, "Corrupt file"), "Fichier endommagé");

    std::remove((ConfigDir + "quorvel.cfg").c_str());
#ifdef _WIN32
    // Then Windows' interface language, which the locale variables do not change.
    Env.Unset("LANGUAGE");
    Env.Set("LANG", "sv_SE.UTF-8");
    InitProg(SubDirArg(), kCfgName, {}, {});
    EXPECT_EQ(CurrentLangCode(), LangCodeOfLanguageId(GetUserDefaultUILanguage()));
#else
    Env.Unset("LANGUAGE");
    Env.Set("LANG", "sv_SE.UTF-8");
    InitProg(SubDirArg(), kCfgName, {}, {});
    EXPECT_EQ(CurrentLangCode(), "sv");
    EXPECT_EQ(Translate(kDomainUnits, "Corrupt file"), "Corrupt file") << "no Swedish catalogs";

    Env.Unset("LANGUAGE");
    Env.Set("LANG", "ja_JP.UTF-8");
    InitProg(SubDirArg(), kCfgName, {}, {});
    EXPECT_EQ(CurrentLangCode(), "");
    EXPECT_EQ(Translate(kDomainUnits, "Corrupt file"), "Corrupt file");
#endif
}

TEST(ToolkitCatalogs, FoundForACodeInTheFirstFolderThatHasOne) {
    TempDir a, b;
    WriteText(b / "qtbase_de.qm", "b");
    WriteText(a / "qtbase_fr.qm", "a");
    WriteText(b / "qtbase_fr.qm", "b");
    qvtest::MakeDirs(a / "qtbase_sv.qm");  // a folder is no catalog
    const std::vector<std::string> dirs {"", a.Path(), b.Path() + PathDelim};
    EXPECT_EQ(FindToolkitCatalog("de", dirs), b / "qtbase_de.qm");
    EXPECT_EQ(FindToolkitCatalog("fr", dirs), a / "qtbase_fr.qm");
    EXPECT_EQ(FindToolkitCatalog("FR", dirs), a / "qtbase_fr.qm");
    for (const char* code : {"", "sv", "it", "..", "d/", "french"})
        EXPECT_EQ(FindToolkitCatalog(code, dirs), "") << code;
    EXPECT_EQ(ToolkitCatalogDirs("/usr/share/qt6/translations"),
              (std::vector<std::string>{PrgPath() + "translations", "/usr/share/qt6/translations"}));
}
