// The settings file: values, names without regard to case, what survives a write, and that a failed
// write never damages the file that was there.
#include "startup/IniFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv;
using qvtest::NativeLines;
using qvtest::Exists;
using qvtest::ReadText;
using qvtest::TempDir;
using qvtest::WriteText;

// Checks reading, writing and erasing in settings files, both through a TIniFile object and
// through the functions that take a path. The object is loaded before it is asked for values, and
// is created after the writes it is meant to see. Where reading values back would hide a
// difference, such as a lost comment or a changed byte, the raw text is compared instead.
TEST(IniFile, WholeNumbersAndBooleans) {
    TempDir dir;
    struct Case {
        const char* Stored;
        // No row stores -7, so that result proves the default was used. The lowest 32-bit value is
        // written as a subtraction because 2147483648 by itself does not fit a 32-bit int.
        int32_t Integer;  // read with default -7
        bool Bool;        // read with default false
    } cases[] = {
        {"5", 5, true},
        {"0", 0, false},
        {"-3", -3, true},
        {"+4", 4, true},
        {"  12  ", 12, true},
        {"2147483647", 2147483647, true},
        {"-2147483648", -2147483647 - 1, true},
        {"2147483648", -7, false},  // outside the 32-bit range
        {"12abc", -7, false},
        {"1.5", -7, false},
        {"0x10", -7, false},
        {"+-1", -7, false},
        {"yes", -7, false},
        {"", -7, false},
    };
    std::string text = "[Config]\n";
    // The key number is the row number. The check of k10 after the loop relies on this: row 10 is
    // "0x10", and a row inserted before it would shift it.
    for (size_t i = 0; i < std::size(cases); ++i) text += "k" + std::to_string(i) + "=" + cases[i].Stored + "\n";
    WriteText(dir / "a.ini", text);
    TIniFile ini(dir / "a.ini");
    ASSERT_EQ(ini.Load(), TIniLoad::ilLoaded);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string key = "k" + std::to_string(i);
        EXPECT_EQ(ini.ReadInteger("Config", key, -7), cases[i].Integer) << cases[i].Stored;
        EXPECT_EQ(ini.ReadBool("Config", key, false), cases[i].Bool) << cases[i].Stored;
    }
    EXPECT_TRUE(ini.ReadBool("Config", "missing", true));
    // Asked again with true, because in the table false may mean either a stored zero or the
    // default.
    EXPECT_TRUE(ini.ReadBool("Config", "k10", true)) << "not a number: the default";
}

TEST(IniFile, NamesMatchWithoutRegardToCaseAndTheFirstOfTwoKeysCounts) {
    TempDir dir;
    // Two keys differ only in case within one section, and the section itself comes twice. Top
    // must give 3, not 4, while Left is found although it stands under the second heading.
    WriteText(dir / "a.ini", "[CONFIG]\nTOP=3\ntarget=/x/Ä\nTop=4\n[config]\nLeft=9\n");
    TIniFile ini(dir / "a.ini");
    ASSERT_EQ(ini.Load(), TIniLoad::ilLoaded);
    EXPECT_EQ(ini.ReadInteger("Config", "Top", 0), 3);
    EXPECT_EQ(ini.ReadString("config", "TARGET", ""), "/x/Ä");
    EXPECT_EQ(ini.ReadInteger("Config", "left", 0), 9) << "a repeated section adds to the first";
    EXPECT_TRUE(ini.KeyExists("cOnFiG", "tOp"));
    EXPECT_FALSE(ini.KeyExists("Config", "Width"));
}

TEST(IniFile, OtherSectionsKeysAndCommentsSurviveAWrite) {
    TempDir dir;
    const std::string file = dir / "a.ini";
    WriteText(file,
              "; written by hand\n[DirDialog]\nHistory0=/a\nHistory0=/b\n\n"
              "[Config]\n; position\nTop=1\nOther=keep me\n[Picker of another program]\nx = y z\n");
    // Three cases in turn: an existing key under another spelling, a new key in an existing
    // section, and a new key in a new section.
    ASSERT_TRUE(WriteIniString(file, "config", "TOP", "2"));
    ASSERT_TRUE(WriteIniInteger(file, "Config", "Split", 201));
    ASSERT_TRUE(WriteIniBool(file, "New", "Flag", true));
    TIniFile ini(file);
    ASSERT_EQ(ini.Load(), TIniLoad::ilLoaded);
    EXPECT_EQ(ini.ReadInteger("Config", "Top", 0), 2);
    EXPECT_EQ(ini.ReadString("Config", "Other", ""), "keep me");
    // The blanks around the equals sign are dropped, the one inside the value is kept.
    EXPECT_EQ(ini.ReadString("Picker of another program", "x", ""), "y z");
    EXPECT_EQ(ini.ReadString("DirDialog", "History0", ""), "/a");
    EXPECT_EQ(ini.ReadInteger("Config", "Split", 0), 201);
    EXPECT_TRUE(ini.ReadBool("New", "Flag", false));
    const std::string text = ReadText(file);
    EXPECT_NE(text.find("; written by hand"), std::string::npos) << text;
    EXPECT_NE(text.find("; position"), std::string::npos) << text;
    EXPECT_NE(text.find("History0=/b"), std::string::npos) << "the second of a repeated key stays\n" << text;
    // This also shows that the key keeps the file's spelling although it was written as TOP:
    // without "Top=2" the search gives npos, the largest value, and the comparison fails.
    EXPECT_LT(text.find("Top=2"), text.find("Split=201")) << "a new key goes after the old ones\n" << text;
    EXPECT_EQ(qvtest::ListNames(dir.Path()), std::vector<std::string>{"a.ini"}) << "no temporary file is left";
}

TEST(IniFile, ValuesThatCouldNotBeReadBackAreRefused) {
    TempDir dir;
    const std::string file = dir / "a.ini";
    WriteText(file, "[Config]\nTarget=/old\n");
    const std::string before = ReadText(file);
    struct Case {
        const char* Section;
        const char* Key;
        // A std::string rather than a plain pointer, so that the row with a NUL byte keeps all six
        // characters instead of ending after "/new".
        std::string Text;
    } cases[] = {
        {"Config", "Target", "/new\n[Config]\nMode=2"},
        {"Config", "Target", "/new\r"},
        {"Config", "Target", std::string("/new\0x", 6)},
        {"Config", "Tar=get", "x"},
        {"Config", "", "x"},
        {"Config", " Target", "x"},
        {"Config", "[Target]", "x"},
        {"Config", ";Target", "x"},
        {"Con]fig", "Target", "x"},
        {"", "Target", "x"},
        {"Config\n", "Target", "x"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(WriteIniString(file, c.Section, c.Key, c.Text)) << c.Section << "/" << c.Key;
        // Compared after each row, so a refused write may not change a single byte, even when just
        // the key or section name was at fault.
        EXPECT_EQ(ReadText(file), before);
    }
    // Blanks inside names and text are fine; so are bytes that are not UTF-8 (a file name may hold them).
    EXPECT_TRUE(WriteIniString(file, "Dir Dialog", "History 0", "/a b/c\xFF"));
    TIniFile ini(file);
    ini.Load();
    // The byte 0xFF cannot occur in valid UTF-8, so its return shows that values are not converted
    // or rejected for their encoding.
    EXPECT_EQ(ini.ReadString("dir dialog", "history 0", ""), "/a b/c\xFF");
}

TEST(IniFile, MissingUnparsableAndUnreadableFiles) {
    TempDir dir;
    // Missing: empty content; erasing creates nothing; flushing has nothing to flush.
    TIniFile missing(dir / "none.ini");
    EXPECT_EQ(missing.Load(), TIniLoad::ilMissing);
    EXPECT_EQ(missing.ReadString("Config", "Target", "dflt"), "dflt");
    // Succeeds without a file, since the section is absent either way. These checks have to
    // precede the write below, which creates the file.
    EXPECT_TRUE(EraseIniSection(dir / "none.ini", "Config"));
    EXPECT_FALSE(Exists(dir / "none.ini"));
    EXPECT_FALSE(FlushIniFile(dir / "none.ini"));
    EXPECT_TRUE(WriteIniString(dir / "none.ini", "Config", "Target", "/t"));
    EXPECT_EQ(ReadText(dir / "none.ini"), NativeLines("[Config]\nTarget=/t\n"));
    EXPECT_TRUE(FlushIniFile(dir / "none.ini"));

    // Not a text file: read as empty and left alone by reading and erasing; a write replaces it.
    const std::string binary = std::string("[Config]\nTop=5\n\0\0\x01garbage", 23);
    // The explicit length given to binary keeps the NUL bytes; without it the text would end after
    // Top=5 and be an ordinary settings file.
    WriteText(dir / "bin.ini", binary);
    TIniFile bin(dir / "bin.ini");
    EXPECT_EQ(bin.Load(), TIniLoad::ilUnparsable);
    // Top=5 is legible at the start, but nothing is taken from a file that fails to parse: the
    // default 0 comes back.
    EXPECT_EQ(bin.ReadInteger("Config", "Top", 0), 0);
    EXPECT_TRUE(EraseIniSection(dir / "bin.ini", "Config"));
    EXPECT_EQ(ReadText(dir / "bin.ini"), binary);
    EXPECT_TRUE(WriteIniInteger(dir / "bin.ini", "Config", "Top", 6));
    EXPECT_EQ(ReadText(dir / "bin.ini"), NativeLines("[Config]\nTop=6\n"));

    // Cannot be read (a folder of that name): nothing is written.
    qvtest::MakeDirs(dir / "dir.ini");
    TIniFile folder(dir / "dir.ini");
    // Unreadable is kept apart from missing: a missing file may be created by a write, while here
    // saving, writing and erasing all fail.
    EXPECT_EQ(folder.Load(), TIniLoad::ilUnreadable);
    EXPECT_FALSE(folder.Save());
    EXPECT_FALSE(WriteIniString(dir / "dir.ini", "Config", "Top", "1"));
    EXPECT_FALSE(EraseIniSection(dir / "dir.ini", "Config"));
}

TEST(IniFile, EraseSectionRemovesItsKeysOnly) {
    TempDir dir;
    const std::string file = dir / "a.ini";
    // Top stands in two sections, so the checks below would notice an erase that went by key name
    // alone. The section after the erased one shows that removal stops at the next heading.
    WriteText(file, "[Config]\nTop=1\n[DirDialog]\nHistory0=/a\nTop=3\n[Other]\nk=v\n");
    ASSERT_TRUE(EraseIniSection(file, "dirdialog"));
    TIniFile ini(file);
    ini.Load();
    EXPECT_FALSE(ini.KeyExists("DirDialog", "History0"));
    EXPECT_EQ(ini.ReadInteger("Config", "Top", 0), 1);
    EXPECT_EQ(ini.ReadString("Other", "k", ""), "v");
}
