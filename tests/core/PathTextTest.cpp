/*
 * Checks the path functions on text alone, without touching the disk. The delimiter is passed in
 * for nearly all cases, so Windows and POSIX rules are both tested on either system; a few calls
 * leave it out to check the system's default. With "\" a drive colon has a meaning, with "/" it is
 * an ordinary character.
 */
#include "core/PathText.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

using namespace qv;

// A drive path gets the prefix in front, while for a share "UNC\" takes the place of one of its
// two leading backslashes. A path that has the prefix stays as it is, and so do relative ones, but
// an empty path gives the bare prefix.
TEST(PathText, MakeLongPathExamples) {
    const struct {
        std::string In, Out;
    } cases[] = {
        {"C:\\a\\b", "\\\\?\\C:\\a\\b"},
        {"\\\\srv\\share\\x", "\\\\?\\UNC\\srv\\share\\x"},
        {"\\\\?\\C:\\x", "\\\\?\\C:\\x"},
        {"\\\\?\\UNC\\srv\\x", "\\\\?\\UNC\\srv\\x"},
        {"dir\\file", "dir\\file"},
        {"\\dir", "\\dir"},
        {"x", "x"},
        {"", "\\\\?\\"},
        {"C:x", "\\\\?\\C:x"},
        {"C:\\short", "\\\\?\\C:\\short"},
        {"/usr/local", "/usr/local"},  // POSIX paths pass unchanged
    };
    for (const auto& c : cases) EXPECT_EQ(MakeLongPath(c.In), c.Out) << c.In;
    const std::string deep = "C:\\" + std::string(300, 'a');
    EXPECT_EQ(MakeLongPath(deep), "\\\\?\\" + deep);
}

TEST(PathText, AddPathDelim) {
    // An empty path stays empty, as a delimiter added to it would name the root.
    EXPECT_EQ(AddPathDelim(""), "");
    EXPECT_EQ(AddPathDelim("/a", '/'), "/a/");
    EXPECT_EQ(AddPathDelim("/a/", '/'), "/a/");
    // The system's delimiter by default.
    EXPECT_EQ(AddPathDelim(qvtest::NativeName("/a")), qvtest::NativeName("/a/"));
    EXPECT_EQ(AddPathDelim("C:\\a", '\\'), "C:\\a\\");
    EXPECT_EQ(AddPathDelim("C:\\a\\", '\\'), "C:\\a\\");
}

// Only a dot after the last delimiter counts, and of several the last one: "a.tar.gz" splits into
// "a.tar" and "gz". "name." and "noext" both have an empty extension, but RemoveExt still takes
// the dot off the first.
TEST(PathText, Extensions) {
    const struct {
        std::string Name, Ext, Without;
        char Delim;
    } cases[] = {
        {"c:\\dir.v2\\file", "", "c:\\dir.v2\\file", '\\'},
        {"/dir.v2/file", "", "/dir.v2/file", '/'},
        {"a.tar.gz", "gz", "a.tar", '/'},
        {".cfg", "cfg", "", '/'},
        {"dir.x\\file", "", "dir.x\\file", '\\'},
        {"dir.x/file", "", "dir.x/file", '/'},
        {"dir\\file.txt", "txt", "dir\\file", '\\'},
        {"name.", "", "name", '/'},
        {"noext", "", "noext", '/'},
        {"", "", "", '/'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetExt(c.Name, c.Delim), c.Ext) << c.Name;
        EXPECT_EQ(RemoveExt(c.Name, c.Delim), c.Without) << c.Name;
    }
}

// The new extension may come with or without its dot. An empty one or a single dot removes the old
// extension together with its dot.
TEST(PathText, ChangeExt) {
    EXPECT_EQ(ChangeExt("prog.exe", ".cfg"), "prog.cfg");
    EXPECT_EQ(ChangeExt("prog.exe", "cfg"), "prog.cfg");
    EXPECT_EQ(ChangeExt("prog.exe", ""), "prog");
    EXPECT_EQ(ChangeExt("prog.exe", "."), "prog");
    EXPECT_EQ(ChangeExt("/opt/prog", "ini"), "/opt/prog.ini");
    EXPECT_EQ(ChangeExt("d.x\\prog", "ini", '\\'), "d.x\\prog.ini");
}

// Ext is added only to a name that has none, so "x.cfg" keeps its own. An absolute name drops Dir
// altogether. The delimiter is put in only where Dir lacks it.
TEST(PathText, MakeFileName) {
    const struct {
        std::string Dir, Name, Ext, Out;
        char Delim;
    } cases[] = {
        {"C:\\data", "name", "ini", "C:\\data\\name.ini", '\\'},
        {"C:\\data\\", "x.cfg", "ini", "C:\\data\\x.cfg", '\\'},
        {"C:\\data", "D:\\y", "", "D:\\y", '\\'},
        {"C:\\data", "\\y", "", "\\y", '\\'},
        {"C:\\data", "*", "*", "C:\\data\\*.*", '\\'},
        {"", "name", ".ini", "name.ini", '\\'},
        {"/data", "name", "ini", "/data/name.ini", '/'},
        {"/data/", "x.cfg", "ini", "/data/x.cfg", '/'},
        {"/data", "/etc/y", "", "/etc/y", '/'},
        {"/data", "a:b", "", "/data/a:b", '/'},  // a colon is an ordinary character here
        {"/data", "*", "*", "/data/*.*", '/'},
    };
    for (const auto& c : cases) EXPECT_EQ(MakeFileName(c.Dir, c.Name, c.Ext, c.Delim), c.Out) << c.Dir << " " << c.Name;
}

TEST(PathText, IsAbsolutePath) {
    EXPECT_TRUE(IsAbsolutePath("\\\\srv\\x", '\\'));
    // A drive letter and colon are enough, even without a backslash after them.
    EXPECT_TRUE(IsAbsolutePath("C:x", '\\'));
    EXPECT_TRUE(IsAbsolutePath("\\x", '\\'));
    EXPECT_FALSE(IsAbsolutePath("dir\\x", '\\'));
    EXPECT_FALSE(IsAbsolutePath("", '\\'));
    EXPECT_TRUE(IsAbsolutePath("/x", '/'));
    EXPECT_FALSE(IsAbsolutePath("dir/x", '/'));
    EXPECT_FALSE(IsAbsolutePath("C:x", '/'));  // a relative name with "/" as the delimiter
    EXPECT_FALSE(IsAbsolutePath("", '/'));
    // The system's rules by default.
    EXPECT_TRUE(IsAbsolutePath(qvtest::NativeName("/x")));
    EXPECT_FALSE(IsAbsolutePath(qvtest::NativeName("dir/x")));
#ifdef _WIN32
    EXPECT_TRUE(IsAbsolutePath("C:x"));
#else
    EXPECT_FALSE(IsAbsolutePath("C:x"));
#endif
}

TEST(PathText, ReplaceChar) {
    EXPECT_EQ(ReplaceChar("a/b/c", '/', '-'), "a-b-c");
    EXPECT_EQ(ReplaceChar("", '/', '-'), "");
    // Gives backslashes on every system, whatever PathDelim is.
    EXPECT_EQ(SlashToBackslash("sub/dir/a.txt"), "sub\\dir\\a.txt");
#ifdef _WIN32
    EXPECT_EQ(PathDelim, '\\');
#else
    EXPECT_EQ(PathDelim, '/');
#endif
}
