// The directory picker's section of the settings file.
#include "startup/DirDialogSettings.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace qv;
using qvtest::NativeLines;
using qvtest::ReadText;
using qvtest::TempDir;
using qvtest::WriteText;

namespace {

// Checks how the directory picker's settings are read from and written to one section of a
// settings file. The tests lay down text in a temporary folder, read it into a TDirDialogSettings
// or write one out, then compare the struct or the raw file. What the struct holds before a read
// matters, since some fields fall back on it. Entries supplies the numbered lines, with the upper
// bound left out: Entries(0, 3) gives History0 to History2.
std::string Entries(int from, int to) {
    std::string lines;
    for (int i = from; i < to; ++i) lines += "History" + std::to_string(i) + "=/d" + std::to_string(i) + "\n";
    return lines;
}

}  // namespace

TEST(DirDialogSettings, ReadsFifteenHistoryEntriesAndTheLayout) {
    TempDir dir;
    const std::string ini = dir / "p.ini";
    // Top=5 sits in another section and must not leak in. The section and several keys are spelled
    // in other cases than the caller's, and Fileview=2 must count as true because it is not zero.
    WriteText(ini, "[Config]\nTop=5\n[dirdialog]\n" + Entries(0, 3) + Entries(4, 20) +
                       "history3=\nTOP=40\nLeft=50\nHeight=x\nDirWidth=300\nFileview=2\n");
    TDirDialogSettings s;
    s.Height = 326;
    s.FileWidth = 390;
    // This entry must be gone after the read: the list is replaced, not extended.
    s.History = {"/old"};
    ASSERT_EQ(ReadDirDialogSettings(ini, "DirDialog", s), TIniLoad::ilLoaded);
    std::vector<std::string> expected;
    // The empty number 3 does not end the list, so 4 to 14 still follow and 14 entries remain.
    for (int i = 0; i < 15; ++i)
        if (i != 3) expected.push_back("/d" + std::to_string(i));
    EXPECT_EQ(s.History, expected) << "numbers 0 to 14 only, empty entries skipped";
    EXPECT_EQ(s.Top, 40);
    EXPECT_EQ(s.Left, 50);
    EXPECT_EQ(s.Height, 326) << "not a number: the current value";
    EXPECT_EQ(s.DirWidth, 300);
    EXPECT_EQ(s.FileWidth, 390) << "missing: the current value";
    EXPECT_TRUE(s.Fileview);
}

TEST(DirDialogSettings, MissingKeysCentreAndHideTheFiles) {
    TempDir dir;
    const std::string ini = dir / "p.ini";
    WriteText(ini, "[DirDialog]\nLeft=7\n");
    TDirDialogSettings s;
    // Set away from 0 and false, so that the results below can come only from the read. Unlike
    // Height and FileWidth, a missing Top or Fileview does not keep its current value.
    s.Top = 99;
    s.Fileview = true;
    ReadDirDialogSettings(ini, "DirDialog", s);
    EXPECT_EQ(s.Top, 0);
    EXPECT_FALSE(s.Fileview);
    TDirDialogSettings none;
    none.Top = 99;
    none.History = {"/x"};
    EXPECT_EQ(ReadDirDialogSettings(dir / "missing.ini", "DirDialog", none), TIniLoad::ilMissing);
    EXPECT_EQ(none.Top, 99) << "no file: nothing read";
    // The history is emptied even though Top stays as it was.
    EXPECT_TRUE(none.History.empty());
    EXPECT_FALSE(qvtest::Exists(dir / "missing.ini"));
}

TEST(DirDialogSettings, WritesEveryEntryAndKeepsWhatItDoesNotKnow) {
    TempDir dir;
    const std::string ini = dir / "p.ini";
    // Starts with more entries than the 16 written below, so History16 to History29 are stale and
    // have to be removed.
    WriteText(ini, "[Config]\nTarget=/t\n[DirDialog]\nColour=blue\n" + Entries(0, 30) + "Top=1\n");
    TDirDialogSettings s;
    for (int i = 0; i < 16; ++i) s.History.push_back("/n" + std::to_string(i));
    s.Top = 10;
    s.Left = 20;
    s.Height = 300;
    s.DirWidth = 400;
    s.FileWidth = 350;
    s.Fileview = true;
    ASSERT_TRUE(WriteDirDialogSettings(ini, "DirDialog", s));
    const std::string text = ReadText(ini);
    EXPECT_NE(text.find(NativeLines("History15=/n15\n")), std::string::npos) << "every entry is written";
    EXPECT_EQ(text.find("History16="), std::string::npos) << "older entries beyond the list go";
    EXPECT_NE(text.find(NativeLines("Colour=blue\n")), std::string::npos);
    EXPECT_NE(text.find(NativeLines("Target=/t\n")), std::string::npos);
    EXPECT_NE(text.find(NativeLines("Fileview=1\n")), std::string::npos);

    TDirDialogSettings back;
    ReadDirDialogSettings(ini, "DirDialog", back);
    EXPECT_EQ(back.History.size(), 15u) << "the sixteenth is saved but not loaded again";
    EXPECT_EQ(back.History.front(), "/n0");
    EXPECT_EQ(back.Top, 10);
    EXPECT_EQ(back.Left, 20);
    EXPECT_EQ(back.Height, 300);
    EXPECT_EQ(back.DirWidth, 400);
    EXPECT_EQ(back.FileWidth, 350);
    EXPECT_TRUE(back.Fileview);
}

TEST(DirDialogSettings, WritesANewFileAndLeavesOutWhatCannotBeStored) {
    TempDir dir;
    const std::string ini = dir / "new.ini";
    TDirDialogSettings s;
    // A line break inside a value would split it into two lines of the file. The result is false,
    // yet the other two entries are stored: false does not mean that nothing was written.
    s.History = {"/a", "/with\nbreak", "/b"};
    EXPECT_FALSE(WriteDirDialogSettings(ini, "DirDialog", s)) << "one entry could not be stored";
    TDirDialogSettings back;
    ReadDirDialogSettings(ini, "DirDialog", back);
    EXPECT_EQ(back.History, (std::vector<std::string>{"/a", "/b"})) << "numbered without a gap";
    EXPECT_FALSE(WriteDirDialogSettings(ini, "", s));
    EXPECT_FALSE(WriteDirDialogSettings(dir.Path(), "DirDialog", s)) << "a folder is no settings file";
}
