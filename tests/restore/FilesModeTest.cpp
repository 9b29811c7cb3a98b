// Mode Files over backups made at test time: every stored form, password prompts, errors.
#include <gtest/gtest.h>

#include <algorithm>

#include "RestoreTestUtil.h"
#include "core/ResultCodes.h"
#include "core/ResultText.h"

using namespace qv;
using namespace qvtest;

namespace {

// Joins the test framework's base with the shared job fixture and selects mode Files. Each test
// gets a fresh object, so records and queues start out empty.
struct FilesMode : ::testing::Test, TJobFixture {
    FilesMode() { Fe.Mode = TRestoreMode::rmFiles; }
    // Queues as "the user typed this and pressed OK". An empty string is a valid answer too and
    // differs from Skip.
    TPromptAnswer Ok(const std::string& p) { return {TPasswordResult::prOK, p}; }
};

}  // namespace

TEST_F(FilesMode, EveryStoredFormRestoresWithOnePrompt) {
    // The sizes range from a single byte to 300000, so both very short and long contents pass
    // through the decoders.
    const auto plain = Data(70000, 1), a = Data(5000, 2), b = Data(300000, 3), c = Data(1, 4), g = Data(90000, 5);
    Put("plain.bin", plain);
    WriteAll(Tmp / "a", a);
    WriteAll(Tmp / "b", b);
    WriteAll(Tmp / "c", c);
    WriteAll(Tmp / "g", g);
    MakeEnc(Tmp / "a", S("a.txt.enc"), "secret");
    MakeEnc(Tmp / "b", S("b.doc.enc"), "secret");
    // With no inner extension the target is simply "c": only the last suffix is removed.
    MakeEnc(Tmp / "c", S("c.enc"), "secret");
    MakeGz(Tmp / "g", S("g.txt.gz"));
    MakeGze(Tmp / "g", S("h.txt.gze"), "secret");
    Fe.Files = {S("plain.bin"), S("a.txt.enc"), S("b.doc.enc"), S("c.enc"), S("g.txt.gz"), S("h.txt.gze")};
    // Four of the six files are encrypted, but one answer must do for all of them; a second prompt
    // would be cancelled.
    Fe.Passwords = {Ok("secret")};
    ASSERT_TRUE(Job.Start());
    EXPECT_EQ(Fe.Prompts.size(), 1u) << Fe.Dump();
    EXPECT_FALSE(Fe.SummaryShown) << Fe.Dump();
    EXPECT_NE(Fe.Prompts[0].find("To restore encrypted file:\r\n"), std::string::npos);
    EXPECT_EQ(ReadAll(D("plain.bin")), plain);
    EXPECT_EQ(ReadAll(D("a.txt")), a);
    EXPECT_EQ(ReadAll(D("b.doc")), b);
    EXPECT_EQ(ReadAll(D("c")), c);
    // Stops here with the record and a folder listing, since a missing file would make the
    // comparison below hard to read.
    ASSERT_TRUE(Exists(D("g.txt"))) << Fe.Dump() << qvtest::ListFiles(Dst);
    EXPECT_EQ(ReadAll(D("g.txt")), g);
    EXPECT_EQ(ReadAll(D("h.txt")), g);
    EXPECT_EQ(Fe.Infos, std::vector<std::string>{"6 files copied"});
    EXPECT_FALSE(Fe.SummaryShown);
    // The status is shown once at the start and hidden once at the end, not for each file.
    EXPECT_EQ(Fe.StatusChanges, (std::vector<bool>{true, false}));
    EXPECT_EQ(Job.LastRun().Copied, 6u);
    EXPECT_FALSE(Job.Restoring());
    EXPECT_FALSE(Job.InRun());
    // The target gets the backup file's last-write time.
    EXPECT_EQ(WriteTime(S("plain.bin")), WriteTime(D("plain.bin")));
}

TEST_F(FilesMode, WrongPasswordAsksAgainAndRestoresOnce) {
    const auto a = Data(4000, 7);
    WriteAll(Tmp / "a", a);
    MakeEnc(Tmp / "a", S("a.enc"), "right");
    MakeGze(Tmp / "a", S("z.gze"), "right");
    Fe.Files = {S("a.enc"), S("z.gze")};
    Fe.Overwrite = TOverwriteMode::omNever;  // a failed try leaves nothing that blocks the retry
    // The first answer fails on "a.enc" and the second opens it. That password must then serve
    // "z.gze" as well, since no third answer is queued.
    Fe.Passwords = {Ok("wrong"), Ok("right")};
    ASSERT_TRUE(Job.Start());
    ASSERT_EQ(Fe.Prompts.size(), 2u);
    EXPECT_NE(Fe.Prompts[1].find("is invalid! Please try again!"), std::string::npos);
    // The repeated prompt still names the file that failed, so the retry happens before the run
    // moves on.
    EXPECT_NE(Fe.Prompts[1].find("a.enc"), std::string::npos);
    EXPECT_EQ(ReadAll(D("a")), a);
    EXPECT_EQ(ReadAll(D("z")), a);
    EXPECT_EQ(Job.LastRun().Copied, 2u);
    // A rejected password that is corrected leaves no trace in the error count.
    EXPECT_EQ(Job.LastRun().Errors, 0u);
}

TEST_F(FilesMode, SkipLeavesOutCancelEndsTheRun) {
    const auto a = Data(100, 8);
    WriteAll(Tmp / "a", a);
    MakeEnc(Tmp / "a", S("1.enc"), "pw");
    Put("2.txt", a);
    MakeEnc(Tmp / "a", S("3.enc"), "pw");
    Put("4.txt", a);
    // The order matters: Skip answers "1.enc", "2.txt" needs no prompt, Cancel answers "3.enc",
    // and "4.txt" shows whether the run went on after that.
    Fe.Files = {S("1.enc"), S("2.txt"), S("3.enc"), S("4.txt")};
    Fe.Passwords = {{TPasswordResult::prSkip, ""}, {TPasswordResult::prCancel, ""}};
    ASSERT_TRUE(Job.Start());
    EXPECT_FALSE(Exists(D("1")));
    // Skipping does not fall back to copying the encrypted file either.
    EXPECT_FALSE(Exists(D("1.enc")));
    EXPECT_TRUE(Exists(D("2.txt")));
    EXPECT_FALSE(Exists(D("3")));
    EXPECT_FALSE(Exists(D("4.txt")));  // Cancel ended the run
    EXPECT_EQ(Fe.Prompts.size(), 2u);
    // The plain summary shows that neither the skipped file nor the cancel counted as an error.
    EXPECT_EQ(Fe.Infos, std::vector<std::string>{"1 files copied"});
    EXPECT_TRUE(Job.LastRun().Cancelled);
}

TEST_F(FilesMode, EmptyPasswordCopiesEncUnchanged) {
    WriteAll(Tmp / "a", Data(500, 9));
    MakeEnc(Tmp / "a", S("a.txt.enc"), "pw");
    Fe.Files = {S("a.txt.enc")};
    // OK with nothing typed means "copy it as it is". Skip, in contrast, would leave no file at
    // the target.
    Fe.Passwords = {Ok("")};
    ASSERT_TRUE(Job.Start());
    // Compares with the encrypted source, not with the plain data, and the suffix stays.
    EXPECT_EQ(ReadAll(D("a.txt.enc")), ReadAll(S("a.txt.enc")));
    EXPECT_FALSE(Exists(D("a.txt")));
}

TEST_F(FilesMode, GzWithUnpackOffIsCopiedUnchanged) {
    WriteAll(Tmp / "g", Data(5000, 10));
    MakeGz(Tmp / "g", S("g.txt.gz"));
    MakeGze(Tmp / "g", S("h.gze"), "pw");
    // Switches off unpacking for ".gze" as well. Such a file is then copied without being
    // decrypted, which is why no password is asked for.
    Fe.Unpack = false;
    Fe.Files = {S("g.txt.gz"), S("h.gze")};
    ASSERT_TRUE(Job.Start());
    EXPECT_EQ(ReadAll(D("g.txt.gz")), ReadAll(S("g.txt.gz")));
    EXPECT_EQ(ReadAll(D("h.gze")), ReadAll(S("h.gze")));
    EXPECT_TRUE(Fe.Prompts.empty());
}

TEST_F(FilesMode, OneFailingFileGoesToAnErrorBox) {
    auto g = Data(50000, 11);
    WriteAll(Tmp / "g", g);
    MakeGz(Tmp / "g", S("bad.gz"));
    auto bytes = ReadAll(S("bad.gz"));
    // A gzip file ends with four bytes of CRC and four of length. Six from the end is therefore
    // the third CRC byte; the compressed data before it stays intact, and the damage shows only
    // after everything is unpacked.
    bytes[bytes.size() - 6] ^= 0xFF;  // trailer CRC
    WriteAll(S("bad.gz"), bytes);
    Fe.Files = {S("bad.gz")};
    ASSERT_TRUE(Job.Start());
    ASSERT_EQ(Fe.Errors.size(), 1u);
    EXPECT_EQ(Fe.Errors[0].second, TBoxPlace::bpCentred);
    EXPECT_NE(Fe.Errors[0].first.find("(gunzip)"), std::string::npos);
    // The summary still follows the error box, as plain information, because the failure has
    // already been shown.
    EXPECT_EQ(Fe.Infos, std::vector<std::string>{"0 files copied"});
    // The unpacked bytes must not stay behind under the final name when the check at the end
    // fails.
    EXPECT_FALSE(Exists(D("bad")));
    EXPECT_EQ(Job.LastRun().Failed, 1u);

    // With a second selected file the failure is listed instead.
    Put("ok.txt", g);
    Fe.Files = {S("bad.gz"), S("ok.txt")};
    // The first run's error is still recorded and would make the check for no error box fail.
    Fe.Errors.clear();
    ASSERT_TRUE(Job.Start());
    EXPECT_TRUE(Fe.Errors.empty());
    ASSERT_TRUE(Fe.SummaryShown);
    EXPECT_EQ(Fe.SummaryInfo, "1 files copied - 1 errors");
    EXPECT_EQ(Fe.SummaryIcon, TSummaryIcon::siError);
    // One failure takes two lines: the file's name, then the reason, indented by three blanks.
    ASSERT_EQ(Fe.SummaryDetails.size(), 2u);
    EXPECT_EQ(Fe.SummaryDetails[0], "Error restoring file: " + S("bad.gz"));
    EXPECT_EQ(Fe.SummaryDetails[1].substr(0, 3), "   ");
}

TEST_F(FilesMode, MissingOrDamagedHeaderIsPassedOver) {
    // Twelve bytes that don't start with the gzip signature, so the file is turned away at its
    // header and not during unpacking.
    Put("bad.gz", std::vector<uint8_t>{'n', 'o', 't', ' ', 'g', 'z', 'i', 'p', '!', '!', '!', '!'});
    Fe.Files = {S("gone.txt"), S("bad.gz")};
    ASSERT_TRUE(Job.Start());
    EXPECT_EQ(Fe.Infos, std::vector<std::string>{"0 files copied"});
    // In mode Files these two are not counted as failures, unlike the damaged trailer, and the
    // summary stays plain.
    EXPECT_EQ(Job.LastRun().Failed, 0u);
}

TEST_F(FilesMode, NothingSelected) {
    // Nothing is set beforehand: the fixture's file list is empty.
    ASSERT_TRUE(Job.Start());
    ASSERT_EQ(Fe.Errors.size(), 1u);
    EXPECT_EQ(Fe.Errors[0].first, "No files selected!");
    EXPECT_EQ(Fe.Errors[0].second, TBoxPlace::bpCentred);
    EXPECT_TRUE(Fe.Infos.empty());
    // The status is switched on and off again even though no file is handled, so the window is not
    // left in its running state.
    EXPECT_EQ(Fe.StatusChanges, (std::vector<bool>{true, false}));
}

TEST_F(FilesMode, MissingTargetCreatedOnYesNothingOnNo) {
    Put("a.txt", Data(10, 1));
    Fe.Files = {S("a.txt")};
    Fe.Target = Tmp / "new/deep";
    // Only the first question gets No. The second run finds the queue empty, which the fake
    // answers with Yes.
    Fe.Answers = {false};
    ASSERT_TRUE(Job.Start());
    EXPECT_EQ(Fe.Questions, std::vector<std::string>{"Destination directory not found - create?"});
    // Checks the upper of the two missing folders, so a half-created path would be noticed too.
    EXPECT_FALSE(Exists(Tmp / "new"));
    EXPECT_TRUE(Fe.Infos.empty());
    // Declining ends the run before the status is ever shown, unlike a run with nothing selected.
    EXPECT_TRUE(Fe.StatusChanges.empty());
    EXPECT_TRUE(Job.LastRun().Declined);
    ASSERT_TRUE(Job.Start());  // Yes
    EXPECT_TRUE(Exists(Tmp / "new/deep/a.txt"));
    EXPECT_EQ(Job.Target(), Tmp / "new/deep");
}

TEST_F(FilesMode, ZipMembersCaseInsensitiveIntoTheirFolders) {
    if (!HavePeer("7z") || !HavePeer("zip")) GTEST_SKIP() << "7z or zip missing";
    const auto x = Data(30000, 12), y = Data(2000, 13);
    MakeDir(Tmp / "z/sub");
    WriteAll(Tmp / "z/sub/A.txt", x);
    WriteAll(Tmp / "z/top.bin", y);
    // Three archives from different tools. This one is packed from the current folder with its
    // subfolders, so it has an entry for the folder "sub" as well.
    ASSERT_TRUE(PeerMake(Tmp / "z", "zip -qr i.zip .", "i.zip", S("i.zip")));
    ASSERT_TRUE(PeerMake(Tmp / "z", "7z a -tzip -bd s.zip sub top.bin", "s.zip", S("s.zip")));
    // This archive holds the single member and no entry for its folder, so "sub" must be created
    // from the member's name alone.
    ASSERT_TRUE(PeerMake(Tmp / "z",
                         "python3 -c \"import zipfile;z=zipfile.ZipFile('p.zip','w',zipfile.ZIP_DEFLATED);"
                         "z.write('sub/A.txt');z.close()\"",
                         "p.zip", S("p.zip")));
    for (const char* archive : {"i.zip", "s.zip", "p.zip"}) {
        // Without this, the file from the archive before could make the next one pass.
        ClearDir(Dst);
        // A member is selected by a path that runs on through the archive's name. Its case differs
        // from the stored "sub/A.txt", and the target must get the stored spelling.
        Fe.Files = {S(std::string(archive) + "/SUB/a.TXT")};
        ASSERT_TRUE(Job.Start());
        EXPECT_EQ(ReadAll(D("sub/A.txt")), x) << archive;
        EXPECT_EQ(Job.LastRun().Copied, 1u) << archive;
    }
}

TEST_F(FilesMode, EncryptedZipMemberThenEncFileShareOnePassword) {
    if (!HavePeer("7z")) GTEST_SKIP() << "7z missing";
    const auto x = Data(3000, 14);
    MakeDir(Tmp / "z");
    WriteAll(Tmp / "z/m.txt", x);
    ASSERT_TRUE(PeerMake(Tmp / "z", "7z a -tzip -mem=AES256 -pzippw -bd e.zip m.txt", "e.zip", S("e.zip")));
    MakeEnc(Tmp / "z/m.txt", S("n.txt.enc"), "zippw");
    // The password typed at the member serves the ".enc" file too, with an engine made from it.
    Fe.Files = {S("e.zip/m.txt"), S("n.txt.enc")};
    // The wrong password and its retry both belong to the zip member, which comes first. The
    // ".enc" file must not cause a third prompt.
    Fe.Passwords = {Ok("bad"), Ok("zippw")};
    ASSERT_TRUE(Job.Start());
    EXPECT_EQ(Fe.Prompts.size(), 2u);
    EXPECT_EQ(ReadAll(D("m.txt")), x);
    EXPECT_EQ(ReadAll(D("n.txt")), x);
    EXPECT_EQ(Job.LastRun().Copied, 2u);
}

TEST_F(FilesMode, NonAsciiPasswordInCodePageAndUtf8) {
    const auto x = Data(800, 15);
    WriteAll(Tmp / "x", x);
    // The same letter is one byte, E4, in the code page and two bytes, C3 A4, in UTF-8. The two
    // files are thus encrypted with different passwords, although the user types the same text.
    MakeEnc(Tmp / "x", S("cp.enc"), "p\xE4ss");          // made with Windows-1252 bytes
    MakeEnc(Tmp / "x", S("u8.enc"), "p\xC3\xA4ss");      // made with UTF-8 bytes
    // The first file comes again at the end, so the run has to go from one form of the password to
    // the other and back.
    Fe.Files = {S("cp.enc"), S("u8.enc"), S("cp.enc")};
    // The third file has the same target as the first and must be able to replace it.
    Fe.Overwrite = TOverwriteMode::omAlways;
    Fe.Passwords = {Ok("p\xC3\xA4ss")};                  // typed "päss"
    ASSERT_TRUE(Job.Start());
    EXPECT_EQ(Fe.Prompts.size(), 1u);
    EXPECT_EQ(ReadAll(D("cp")), x);
    EXPECT_EQ(ReadAll(D("u8")), x);
    // Counts restores, not files at the target: three were written, but only "cp" and "u8" exist.
    EXPECT_EQ(Job.LastRun().Copied, 3u);
}

TEST_F(FilesMode, NeverModeKeepsExistingTarget) {
    Put("a.txt", Data(100, 16));
    WriteText(D("a.txt"), "mine");
    Fe.Files = {S("a.txt")};
    Fe.Overwrite = TOverwriteMode::omNever;
    ASSERT_TRUE(Job.Start());
    EXPECT_EQ(ReadText(D("a.txt")), "mine");
    // An existing file that is kept is neither a copy nor an error.
    EXPECT_EQ(Fe.Infos, std::vector<std::string>{"0 files copied"});
}

TEST_F(FilesMode, EveryRunAsksAgainAndNoOldPasswordIsUsed) {
    const auto x = Data(2000, 17);
    WriteAll(Tmp / "x", x);
    MakeEnc(Tmp / "x", S("a.enc"), "pw");
    MakeGze(Tmp / "x", S("b.gze"), "pw");
    Fe.Files = {S("a.enc")};
    Fe.Passwords = {Ok("pw")};
    ASSERT_TRUE(Job.Start());
    EXPECT_EQ(ReadAll(D("a")), x);
    // The next run asks again; confirmed empty, the ".gze" must not be decrypted with the last
    // run's password: it fails as an encrypted file without a password.
    Fe.Files = {S("b.gze")};
    // An empty answer gives the second run no password of its own, so a success could only come
    // from one left over from the first.
    Fe.Passwords = {Ok("")};
    ASSERT_TRUE(Job.Start());
    // The count covers both runs, one prompt in each.
    EXPECT_EQ(Fe.Prompts.size(), 2u);
    EXPECT_FALSE(Exists(D("b")));
    EXPECT_FALSE(Exists(D("b.enc")));
    // The first run succeeded without an error, so this one belongs to the second.
    ASSERT_EQ(Fe.Errors.size(), 1u);
    EXPECT_NE(Fe.Errors[0].first.find("Decryption failed"), std::string::npos) << Fe.Errors[0].first;
}

// A read-only file at the target: with "overwrite write-protected" it is replaced by the complete
// new file (which has the backup's attributes); a failing restore leaves it exactly as it was,
// read-only bit included; without the option it stays and the file is an error, as before.
TEST_F(FilesMode, ReadOnlyTargetIsReplacedOnlyByACompleteFile) {
    if (!HavePeer("python3")) GTEST_SKIP() << "python3 missing";
    const auto x = Data(3000, 21);
    WriteAll(Tmp / "x", x);
    Put("w.txt", x);
    Put("r.txt", x);
    // Makes the backup file itself read-only, so that the attribute it brings along can be told
    // from the one the old target had.
    chmod(S("r.txt").c_str(), 0444);
    MakeGz(Tmp / "x", S("bad.gz"));
    auto gz = ReadAll(S("bad.gz"));
    gz[gz.size() - 6] ^= 0xFF;  // trailer CRC
    WriteAll(S("bad.gz"), gz);
    // One archive with a sound member and one whose stored bytes were changed after its CRC.
    {
        TempDir work;
        ASSERT_TRUE(PeerMake(work.Path(),
                             "python3 -c " + Quote("import zipfile;z=zipfile.ZipFile('m.zip','w');z.writestr('good.txt',b'G'*500);"
                                                   "z.writestr('bad.txt',b'B'*500);z.close()"),
                             "m.zip", S("m.zip")));
    }
    auto zip = ReadAll(S("m.zip"));
    // The archive is written without compression, so the member's 500 equal bytes can be found in
    // it as they are.
    const std::vector<uint8_t> stored(500, 'B');
    auto at = std::search(zip.begin(), zip.end(), stored.begin(), stored.end());
    ASSERT_NE(at, zip.end());
    // Flips one bit within the member's data. The archive's structure and the stored CRC stay as
    // they were, so the member is found and read but fails its check.
    at[100] ^= 0x01;
    WriteAll(S("m.zip"), zip);

    struct TCase {
        std::string Source, Target;
        // Protected is the option to overwrite write-protected files, Replaced says whether the
        // new file must be there, and ReadOnlyAfter is the state of the target afterwards,
        // whichever file that is.
        bool Protected, Replaced, ReadOnlyAfter;
    };
    // The cases fall into three groups: replaced, refused because the option is off, and failed on
    // damaged data although the option is on. In the last two the old file must survive with its
    // read-only bit; after a replacement the bit depends on the source alone.
    const TCase cases[] = {
        {S("w.txt"), "w.txt", true, true, false},
        {S("r.txt"), "r.txt", true, true, true},  // the backup's own read-only attribute
        {S("w.txt"), "w.txt", false, false, true},
        {S("bad.gz"), "bad", true, false, true},
        {S("m.zip/good.txt"), "good.txt", true, true, false},
        {S("m.zip/good.txt"), "good.txt", false, false, true},
        {S("m.zip/bad.txt"), "bad.txt", true, false, true},
    };
    for (const TCase& c : cases) {
        const std::string what = c.Source + (c.Protected ? " protected" : " kept");
        ClearDir(Dst);
        WriteText(D(c.Target), "mine");
        // Set after writing, since the text could not be written to a file that is already
        // read-only.
        chmod(D(c.Target).c_str(), 0444);
        Fe.Files = {c.Source};
        Fe.Protected = c.Protected;
        Fe.Errors.clear();
        ASSERT_TRUE(Job.Start()) << what;
        // Only one file is selected, so each case ends with either one copy or one failure, and
        // the failure goes to an error box.
        EXPECT_EQ(Job.LastRun().Copied, c.Replaced ? 1u : 0u) << what;
        EXPECT_EQ(Job.LastRun().Failed, c.Replaced ? 0u : 1u) << what;
        EXPECT_EQ(Fe.Errors.size(), c.Replaced ? 0u : 1u) << what;
        if (c.Replaced) EXPECT_NE(ReadText(D(c.Target)), "mine") << what;
        else EXPECT_EQ(ReadText(D(c.Target)), "mine") << what;
        struct stat st;
        ASSERT_EQ(stat(D(c.Target).c_str(), &st), 0) << what;
        // The mask covers the write bits of owner, group and others; the file counts as read-only
        // only if all three are clear.
        EXPECT_EQ((st.st_mode & 0222) == 0, c.ReadOnlyAfter) << what;
        // The listing may hold just the folder and the one target, for example ".", then
        // "./w.txt". A temporary file left by a replacement or a failed try would add a line.
        EXPECT_EQ(ListFiles(Dst), ".\n./" + c.Target + "\n") << what;
    }
    // Without the option the error is the worker's own "cannot create" code, as it always was.
    ClearDir(Dst);
    WriteText(D("w.txt"), "mine");
    chmod(D("w.txt").c_str(), 0444);
    Fe.Files = {S("w.txt")};
    Fe.Protected = false;
    Fe.Errors.clear();
    ASSERT_TRUE(Job.Start());
    ASSERT_EQ(Fe.Errors.size(), 1u);
    // The expected code is the sum of severity, reason and operation. Looking for its text inside
    // the message leaves room for the words around it.
    EXPECT_NE(Fe.Errors[0].first.find(ResultCodeText(sevError + rcCreateFailed + opCopy)), std::string::npos)
        << Fe.Errors[0].first;
}
