/*
 * Gives each test a temporary folder of its own with two password files, and paths for a backup
 * and a target that do not exist at the start. A test first calls MakeBackup or lays out its own
 * files, then runs the program, and finally compares the tree and the bytes in the target with the
 * originals kept beside the backup. The test files share this one fixture class, so a change to
 * the backup's content alters the file counts and listings they expect.
 */
#pragma once
// The fixture of the end-to-end tests: backups made at test time by gzip, 7z and qvmkbackup.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "support/TestSupport.h"

namespace clitest {

namespace fs = std::filesystem;
using qvtest::Quote;

// The space is part of the password, so a source that cut it at the first blank would fail the
// tests. Tests also search the output for this text, so it must not occur in a path or message.
inline const std::string kPassword = "corr3ct h0rse";

inline std::vector<std::string> Files(const std::string& root) {
    std::vector<std::string> out;
    // A missing folder gives the same empty list as an empty one; a test that cares about the
    // difference has to ask Exists.
    if (!fs::exists(root)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        out.push_back(fs::relative(e.path(), root).string() + (e.is_directory() ? "/" : ""));
    // The directory iterator promises no order, so the list is sorted to make it comparable with a
    // fixed one.
    std::sort(out.begin(), out.end());
    return out;
}

inline std::string Dump(const TResult& r) {
    return "status " + std::to_string(r.Status) + "\n--- stdout\n" + r.Out + "--- stderr\n" + r.Err;
}

class CliTest : public ::testing::Test {
protected:
    // Only the password files are written here. Backup and Target remain mere paths, because many
    // tests depend on the target being missing. Both passwords end in a newline that is not part
    // of them.
    void SetUp() override {
        qvtest::WriteText(Dir / "pw", kPassword + "\n");
        qvtest::WriteText(Dir / "wrongpw", "not it\n");
        Backup = Dir / "backup";
        Target = Dir / "target";
    }

    void Mk(const std::string& kind, const std::string& src, const std::string& dest) {
        std::string cmd = Quote(MkBackupPath()) + " " + kind + " " + Quote(src) + " " + Quote(dest);
        // The kind gz is not encrypted and so gets no password; the other kinds use the one all
        // tests decrypt with.
        if (kind != "gz") cmd += " --password-file " + Quote(Dir / "pw");
        ASSERT_EQ(qvtest::Run(cmd), 0) << cmd;
    }

    // A backup folder holding every stored form, beside the originals in Dir/orig.
    void MakeBackup(bool withZip) {
        qvtest::Run("mkdir -p " + Quote(Dir / "orig/sub") + " " + Quote(Backup + "/sub"));
        const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
            {"plain.txt", qvtest::MakeData(1000, 1)},
            {"notes.txt", qvtest::MakeData(200000, 2)},
            {"report.txt", qvtest::MakeData(300000, 3)},
            {"budget.csv", qvtest::MakeData(5000, 4, false)},
            {"sub/deep.bin", qvtest::MakeData(70000, 5, false)}};
        for (const auto& [name, data] : files) qvtest::WriteAll(Dir / "orig/" + name, data);
        // cp -p keeps the modification time along with the content.
        ASSERT_EQ(qvtest::Run("cp -p " + Quote(Dir / "orig/plain.txt") + " " + Quote(Backup + "/plain.txt")), 0);
        ASSERT_EQ(qvtest::Run("cp -p " + Quote(Dir / "orig/sub/deep.bin") + " " + Quote(Backup + "/sub/deep.bin")), 0);
        // Grouped: Run sends the command's own output to /dev/null after it.
        ASSERT_EQ(qvtest::Run("{ gzip -c " + Quote(Dir / "orig/notes.txt") + " > " + Quote(Backup + "/notes.txt.gz") + "; }"), 0);
        Mk("gze", Dir / "orig/report.txt", Backup + "/report.txt.gze");
        Mk("enc", Dir / "orig/budget.csv", Backup + "/budget.csv.enc");
        if (withZip) {
            qvtest::Run("mkdir -p " + Quote(Dir / "z/letters") + " " + Quote(Dir / "z/private"));
            qvtest::WriteAll(Dir / "z/letters/a.txt", qvtest::MakeData(40000, 6));
            qvtest::WriteAll(Dir / "z/private/d.txt", qvtest::MakeData(30000, 7));
            const std::string zip = Backup + "/arch.zip";
            // Two calls add to the same archive, the first without encryption and the second with
            // AES-256, which gives a mixed archive. Changing into z first makes the member names
            // start at letters and private. The bare -p makes 7z ask for the password, which it
            // reads from the pipe.
            ASSERT_EQ(qvtest::Run("cd " + Quote(Dir / "z") + " && 7z a -tzip " + Quote(zip) + " letters >/dev/null && " +
                                  "head -n1 " + Quote(Dir / "pw") + " | 7z a -tzip -mem=AES256 -p " + Quote(zip) +
                                  " private >/dev/null"),
                      0);
        }
    }

    void ExpectSame(const std::string& original, const std::string& restored) {
        EXPECT_TRUE(qvtest::Exists(restored)) << restored;
        if (qvtest::Exists(restored)) {
            // The comparison sits inside EXPECT_TRUE so that a difference prints the file name and
            // not hundreds of thousands of bytes.
            EXPECT_TRUE(qvtest::ReadAll(original) == qvtest::ReadAll(restored)) << restored;
        }
    }

    // A carriage return or an escape sequence in either stream would mean that terminal output had
    // reached a pipe or a file.
    static void ExpectNoLiveLine(const TResult& r) {
        for (const std::string* s : {&r.Out, &r.Err}) {
            EXPECT_EQ(s->find('\r'), std::string::npos) << Dump(r);
            EXPECT_EQ(s->find("\x1b["), std::string::npos) << Dump(r);
        }
    }

    // GoogleTest makes a new fixture object for each test, so no test sees the files of another.
    qvtest::TempDir Dir;
    std::string Backup, Target;
};

}  // namespace clitest
