// What the command line says about every outcome: a failure is listed with its real cause and
// counted, success means everything asked for was done or deliberately kept, names cannot steer a
// terminal. Each case runs the real program on files made at test time and checks the text, the
// JSON records and the exit status.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "CliFixture.h"

namespace {

using namespace clitest;
using qvtest::Quote;

class CliOutcomes : public CliTest {
protected:
    // One line per item of a JSON result: state, reason, and the source below `base` ("-" for none).
    std::string ItemsOf(const TResult& r, const std::string& base) {
        qvtest::WriteText(Dir / "out.json", r.Out);
        const std::string script =
            "import json,sys\n"
            "j=json.load(open(sys.argv[1], encoding='utf-8'))\n"
            "for i in j['items']:\n"
            "  s=i['source']\n"
            "  s=s[len(sys.argv[2])+1:] if s.startswith(sys.argv[2]+'/') else s\n"
            "  print(i['state'], i['reason'] or '-', s)\n"
            "print('error_count', j['error_count'], j['status'], j['exit_status'])\n";
        qvtest::WriteText(Dir / "items.py", script);
        std::string out;
        EXPECT_EQ(qvtest::Run("python3 " + Quote(Dir / "items.py") + " " + Quote(Dir / "out.json") + " " + Quote(base), &out), 0)
            << r.Out;
        return out;
    }

    // A zip made by Python's zipfile; a name ending in "/" is a folder.
    void MakeZip(const std::string& path, const std::vector<std::string>& names) {
        std::string py = "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n";
        for (const auto& n : names) py += "z.writestr(" + PyString(n) + ", b'member data')\n";
        py += "z.close()\n";
        qvtest::WriteText(Dir / "mkzip.py", py);
        ASSERT_EQ(qvtest::Run("python3 " + Quote(Dir / "mkzip.py") + " " + Quote(path)), 0);
    }
    static std::string PyString(const std::string& s) {
        std::string out = "'";
        for (unsigned char c : s) {
            static const char kHex[] = "0123456789abcdef";
            if (c < 0x20 || c == '\'' || c == '\\' || c >= 0x7F) {
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
            } else {
                out += static_cast<char>(c);
            }
        }
        return out + "'";
    }

    void SetUp() override {
        CliTest::SetUp();
        if (!qvtest::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
        qvtest::Run("mkdir -p " + Quote(Backup));
    }
};

// Named sources that yield nothing, folders that cannot be listed, an archive folder that is not
// there: each is an error with its cause, the rest is restored, and the exit status is 1.
TEST_F(CliOutcomes, NothingAskedForEndsAsSilentSuccess) {
    qvtest::WriteText(Backup + "/plain.txt", "plain\n");
    qvtest::WriteText(Backup + "/bad.gz", "not gzip at all");
    MakeZip(Backup + "/arch.zip", {"sub/", "sub/m.txt"});
    const std::string tree = Dir / "tree";
    qvtest::Run("mkdir -p " + Quote(tree + "/closed"));
    qvtest::WriteText(tree + "/ok.txt", "ok\n");
    qvtest::WriteText(tree + "/closed/secret.txt", "secret\n");
    // The unreadable folder is met by a user who may not read it (root reads every folder).
    qvtest::Run("chmod -R a+rwX " + Quote(Dir.Path()) + " && chmod 0 " + Quote(tree + "/closed"));

    struct TCase {
        const char* Name;
        std::vector<std::string> Args;
        std::string Text;   // standard output
        std::string Items;  // state, reason and source of each record
        std::string Err;    // expected in standard error
    };
    const std::string b = Backup;
    const TCase cases[] = {
        {"files",
         {"files", b + "/plain.txt", b + "/gone.txt", b + "/bad.gz", b + "/arch.zip/sub/none.txt", b + "/arch.zip",
          b + "/arch.zip/sub", b + "/arch.zip/sub/m.txt"},
         "Error restoring file: " + b + "/gone.txt\n   Not found\n"
         "Error restoring file: " + b + "/bad.gz\n   The gzip header cannot be read\n"
         "Error restoring file: " + b + "/arch.zip:sub/none.txt\n   Not in the archive\n"
         "Error restoring file: " + b + "/arch.zip\n"
         "   An archive, not a member in it (name the member: ARCHIVE.zip/path/in/archive)\n"
         "Error restoring file: " + b + "/arch.zip:sub\n   A folder, not a file\n"
         "2 files copied - 5 errors\n",
         "restored - plain.txt\nfailed not-found gone.txt\nfailed gzip-header bad.gz\n"
         "failed not-in-archive arch.zip/sub/none.txt\nfailed no-member arch.zip\nfailed not-a-file arch.zip/sub\n"
         "restored - arch.zip/sub/m.txt\nerror_count 5 errors 1\n",
         ""},
        {"dir of a missing folder",
         {"dir", b + "/nothere"},
         "Error restoring file: " + b + "/nothere\n   Not found\n0 files copied - 1 errors\n",
         "failed not-found nothere\nerror_count 1 errors 1\n",
         ""},
        {"dir of an archive folder that is not there",
         {"dir", b + "/arch.zip/nothere"},
         "Error restoring file: " + b + "/arch.zip:nothere\n   Not in the archive\n0 files copied - 1 errors\n",
         "failed not-in-archive arch.zip/nothere\nerror_count 1 errors 1\n",
         ""},
        {"dir with a folder that cannot be read",
         {"dir", tree},
         "Error restoring file: " + tree + "/closed\n   The folder cannot be read: " + std::strerror(EACCES) +
             "\n1 files copied - 1 errors\n",
         "restored - " + tree + "/ok.txt\nfailed folder-unreadable " + tree + "/closed\nerror_count 1 errors 1\n",
         ""},
        {"schedule of a missing base folder",
         {"schedule", "--date", "2024-03-01", b + "/nobase"},
         "Error restoring file: " + b + "/nobase\n   Not found\n",
         "failed not-found nobase\nerror_count 1 errors 1\n",
         "No files found!\n"},
    };
    int n = 0;
    for (const TCase& c : cases) {
        const std::string target = Dir / ("t" + std::to_string(n++));
        std::vector<std::string> args = {c.Args[0], "--target", target, "--yes"};
        args.insert(args.end(), c.Args.begin() + 1, c.Args.end());
        TResult r = RunCli(args, {}, UnprivilegedUid());
        EXPECT_EQ(r.Status, 1) << c.Name << "\n" << Dump(r);
        EXPECT_EQ(r.Out, c.Text) << c.Name;
        EXPECT_NE(r.Err.find(c.Err), std::string::npos) << c.Name << "\n" << r.Err;
        qvtest::Run("rm -rf " + Quote(target));
        args.push_back("--json");
        r = RunCli(args, {}, UnprivilegedUid());
        EXPECT_EQ(r.Status, 1) << c.Name << "\n" << Dump(r);
        EXPECT_EQ(ItemsOf(r, b), c.Items) << c.Name;
    }
    EXPECT_EQ(qvtest::ReadText(Dir / "t3/ok.txt"), "ok\n");
    ::chmod((tree + "/closed").c_str(), 0755);
}

// A summary or JSON that cannot be written is no success.
TEST_F(CliOutcomes, UnwritableOutputIsNoSuccess) {
    qvtest::WriteText(Backup + "/plain.txt", "plain\n");
    const std::string cli = "LC_ALL=C.UTF-8 LANGUAGE=en " + Quote(CliPath()) + " files --yes --target ";
    for (const char* json : {"", " --json"}) {
        // A full disk.
        const std::string full = "{ " + cli + Quote(Dir / "t1") + json + " " + Quote(Backup + "/plain.txt") + " > /dev/full; }";
        EXPECT_EQ(qvtest::Run(full), 1) << json;
        // A reader that went away: the restore still ends, then the output fails.
        std::string out;
        const std::string pipe = "bash -c " + Quote(cli + Quote(Dir / "t2") + json + " " + Quote(Backup + "/plain.txt") +
                                                    " 2>/dev/null | true; echo ${PIPESTATUS[0]}");
        ASSERT_EQ(qvtest::Run(pipe, &out), 0);
        EXPECT_EQ(out, "1\n") << json;
        EXPECT_EQ(qvtest::ReadText(Dir / "t2/plain.txt"), "plain\n");
    }
}

// The counts the window's summary leaves out: kept by the overwrite rule (with the rule), skipped,
// and the one selected file that failed.
TEST_F(CliOutcomes, SummaryCountsKeptSkippedAndEveryError) {
    qvtest::WriteText(Backup + "/a.txt", "backup\n");
    ASSERT_EQ(qvtest::Run("touch -d '2024-03-01 12:00 UTC' " + Quote(Backup + "/a.txt")), 0);
    qvtest::WriteText(Backup + "/bad.gz", "not gzip");
    struct TCase {
        const char* Name;
        std::vector<std::string> Options;
        const char* TargetTime;  // of an existing target a.txt
        std::string Text;
        std::string Items;
    };
    const TCase cases[] = {
        {"never", {"--overwrite", "never"}, "2024-03-01 13:00 UTC", "0 files copied\n1 kept by the overwrite rule, 0 skipped\n",
         "kept never a.txt\nerror_count 0 ok 0\n"},
        {"older: target newer", {"--overwrite", "older"}, "2024-03-01 13:00 UTC",
         "0 files copied\n1 kept by the overwrite rule, 0 skipped\n", "kept not-newer a.txt\nerror_count 0 ok 0\n"},
        {"older: one hour", {"--overwrite", "older", "--ignore-dst"}, "2024-03-01 11:00 UTC",
         "0 files copied\n1 kept by the overwrite rule, 0 skipped\n", "kept one-hour a.txt\nerror_count 0 ok 0\n"},
        {"older: written", {"--overwrite", "older"}, "2024-03-01 11:00 UTC", "1 files copied\n",
         "restored - a.txt\nerror_count 0 ok 0\n"},
    };
    int n = 0;
    for (const TCase& c : cases) {
        const std::string target = Dir / ("t" + std::to_string(n++));
        for (bool json : {false, true}) {
            qvtest::Run("mkdir -p " + Quote(target));
            qvtest::WriteText(target + "/a.txt", "mine\n");
            ASSERT_EQ(qvtest::Run("touch -d " + Quote(c.TargetTime) + " " + Quote(target + "/a.txt")), 0);
            std::vector<std::string> args = {"files", "--target", target};
            args.insert(args.end(), c.Options.begin(), c.Options.end());
            args.push_back(Backup + "/a.txt");
            if (json) args.push_back("--json");
            const TResult r = RunCli(args);
            EXPECT_EQ(r.Status, 0) << c.Name << "\n" << Dump(r);
            if (json) {
                EXPECT_EQ(ItemsOf(r, Backup), c.Items) << c.Name;
            } else {
                EXPECT_EQ(r.Out, c.Text) << c.Name;
            }
        }
    }
    // The one selected file that fails is listed and counted like any other.
    const TResult r = RunCli({"files", "--target", Dir / "one", "--yes", "--no-unpack", Backup + "/nothere.gz"});
    EXPECT_EQ(r.Status, 1) << Dump(r);
    EXPECT_EQ(r.Out, "Error restoring file: " + Backup + "/nothere.gz\n   Not found\n0 files copied - 1 errors\n");
}

// A failure names its real cause: the system's reason beside "Could not create file", a kept
// read-only file, a full disk while decrypting (a write failure: no word of passwords, one try).
TEST_F(CliOutcomes, FailuresGiveTheirRealCause) {
    qvtest::WriteText(Backup + "/a.txt", "backup\n");
    const std::string create = "Error: Could not create file (Copy): ";
    // A read-only file at the target, a folder the user may not write to, a link in the way.
    const std::string ro = Dir / "ro", closed = Dir / "closed", linked = Dir / "linked";
    qvtest::Run("mkdir -p " + Quote(ro) + " " + Quote(closed) + " " + Quote(linked) + " " + Quote(Dir / "elsewhere") +
                " && ln -s " + Quote(Dir / "elsewhere") + " " + Quote(linked + "/sub") + " && chmod -R a+rwX " +
                Quote(Dir.Path()) + " && chmod 0555 " + Quote(closed));
    // A medium too small for the file (needs root to mount it).
    const std::string small = Dir / "small";
    bool haveSmall = false;
    if (geteuid() == 0) {
        qvtest::Run("mkdir -p " + Quote(small));
        haveSmall = ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") == 0;
        qvtest::WriteAll(Dir / "big", qvtest::MakeData(2 * 1024 * 1024, 9, false));
        Mk("enc", Dir / "big", Backup + "/big.enc");
    }

    qvtest::Run("mkdir -p " + Quote(Dir / "lb/sub") + " && chmod -R a+rwX " + Quote(Dir / "lb"));
    qvtest::WriteText(Dir / "lb/sub/b.txt", "below\n");

    struct TCase {
        const char* Name;
        std::vector<std::string> Args;
        int Uid;
        std::string Source;  // of the one failed item, below the test's folder
        std::string Reason;
        std::string Item;    // its state and reason
        bool SystemError;    // the JSON names the system's reason
    };
    const std::vector<TCase> cases = {
        {"read-only kept", {"files", "--target", ro, "--overwrite", "always", "--keep-readonly", Backup + "/a.txt"}, -1,
         "backup/a.txt", create + "a read-only file is in the way (kept by --keep-readonly)", "failed read-only-kept", false},
        {"permission denied", {"files", "--target", closed, Backup + "/a.txt"}, UnprivilegedUid(), "backup/a.txt",
         create + std::strerror(EACCES), "failed -", true},
        {"a link in the way", {"dir", "--target", linked, "--yes", Dir / "lb"}, -1, "lb/sub/b.txt",
         create + std::strerror(ELOOP), "failed -", true},
        {"full disk", {"files", "--target", small, "--password-file", Dir / "pw", Backup + "/big.enc"}, -1,
         "backup/big.enc", "Error: Low disk space (Decrypt): " + std::string(std::strerror(ENOSPC)), "failed -", true},
    };
    for (const TCase& c : cases) {
        if (std::string(c.Name) == "full disk" && !haveSmall) continue;
        // A read-only target for every run.
        ::unlink((ro + "/a.txt").c_str());
        qvtest::WriteText(ro + "/a.txt", "mine\n");
        ::chmod((ro + "/a.txt").c_str(), 0444);
        TResult r = RunCli(c.Args, {}, c.Uid);
        EXPECT_EQ(r.Status, 1) << c.Name << "\n" << Dump(r);
        EXPECT_EQ(r.Out.rfind("Error restoring file: " + Dir / c.Source + "\n   " + c.Reason + "\n", 0), 0u)
            << c.Name << "\n" << r.Out;
        EXPECT_EQ(r.Out.find("Decryption failed"), std::string::npos) << c.Name;
        std::vector<std::string> json = c.Args;
        json.push_back("--json");
        r = RunCli(json, {}, c.Uid);
        EXPECT_EQ(r.Status, 1) << c.Name;
        EXPECT_EQ(ItemsOf(r, Dir.Path()), c.Item + " " + c.Source + "\nerror_count 1 errors 1\n") << c.Name;
        EXPECT_EQ(r.Out.find("\"system_error\": null") == std::string::npos, c.SystemError) << c.Name << "\n" << r.Out;
    }
    if (haveSmall) ::umount2(small.c_str(), MNT_DETACH);
    EXPECT_EQ(qvtest::ReadText(ro + "/a.txt"), "mine\n");
    EXPECT_EQ(Files(Dir / "elsewhere"), std::vector<std::string>{});
}

// Names from archives and file systems reach the terminal escaped, on standard output and standard
// error alike; the JSON keeps them exactly; a message of several lines stays several lines.
TEST_F(CliOutcomes, ControlCharactersInNamesAreEscaped) {
    const std::string evil = "ev\x1b]0;owned\x07il\x9b" "1m.txt";
    qvtest::WriteText(Backup + "/" + evil, "evil\n");
    MakeZip(Backup + "/z.zip", {"clear\x1b[2J.txt"});
    for (bool json : {false, true}) {
        std::vector<std::string> args = {"files", "--target", Dir / (json ? "tj" : "tt"), "--yes", Backup + "/" + evil,
                                         Backup + "/gone\x1b[31m.txt", Backup + "/z.zip/clear\x1b[2J.txt"};
        if (json) args.push_back("--json");
        const TResult r = RunCli(args);
        EXPECT_EQ(r.Status, 1) << Dump(r);
        EXPECT_EQ(r.Err.find('\x1b'), std::string::npos) << r.Err;
        EXPECT_NE(r.Err.find("ev\\x1b]0;owned\\x07il\\x9b1m.txt\n"), std::string::npos) << r.Err;
        if (!json) {
            EXPECT_EQ(r.Out.find('\x1b'), std::string::npos) << r.Out;
            EXPECT_NE(r.Out.find("Error restoring file: " + Backup + "/gone\\x1b[31m.txt\n   Not found\n"), std::string::npos)
                << r.Out;
            EXPECT_NE(r.Out.find("Error restoring file: " + Backup + "/z.zip:clear\\x1b[2J.txt\n   Error: Unsafe file name (Zip)\n"),
                      std::string::npos)
                << r.Out;
            continue;
        }
        // The exact bytes come back from the JSON.
        qvtest::WriteText(Dir / "out.json", r.Out);
        std::string out;
        ASSERT_EQ(qvtest::Run("python3 -c " +
                                  Quote("import json,os,sys; j=json.load(open(sys.argv[1])); "
                                        "print([os.fsencode(i['source']).hex() for i in j['items']])") +
                                  " " + Quote(Dir / "out.json"),
                              &out),
                  0);
        for (const std::string& name : {evil, std::string("gone\x1b[31m.txt"), std::string("clear\x1b[2J.txt")}) {
            std::string hex;
            for (unsigned char ch : name) {
                static const char kHex[] = "0123456789abcdef";
                hex += kHex[ch >> 4];
                hex += kHex[ch & 0xF];
            }
            EXPECT_NE(out.find(hex), std::string::npos) << name << "\n" << out;
        }
    }

    // The refusal of a target inside the source: three lines, the name escaped.
    const std::string inner = Backup + "/in\x1b[2Jner";
    const TResult r = RunCli({"dir", "--target", inner, "--yes", Backup});
    EXPECT_EQ(r.Status, 2) << Dump(r);
    EXPECT_NE(r.Err.find("The destination directory lies inside the folder to be restored:\n" + Backup +
                         "/in\\x1b[2Jner\nPlease choose another destination.\n"),
              std::string::npos)
        << r.Err;
}

// A target that exists and is not a folder is a usage error at once, without the question.
TEST_F(CliOutcomes, ATargetThatIsAFileIsRefusedAtOnce) {
    qvtest::WriteText(Backup + "/a.txt", "a\n");
    const TResult r = RunCli({"files", "--target", Backup + "/a.txt", Backup + "/a.txt"});
    EXPECT_EQ(r.Status, 2) << Dump(r);
    EXPECT_EQ(r.Out, "");
    EXPECT_NE(r.Err.find("--target is not a folder: " + Backup + "/a.txt"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find("create?"), std::string::npos) << r.Err;
}

// OK without a password does what the prompt says for each kind of encrypted file: an ".enc" file
// is copied still encrypted; a ".gze" file is not offered the choice.
TEST_F(CliOutcomes, OkWithoutAPasswordForEachKind) {
    qvtest::WriteText(Dir / "plain", "secret data\n");
    Mk("enc", Dir / "plain", Backup + "/s.txt.enc");
    Mk("gze", Dir / "plain", Backup + "/g.txt.gze");
    const TEnv env = {{"QVRESTORE_PASSWORD", kUnset}};
    TResult r = RunCliOnTerminal({"files", "--target", Dir / "t1", "--yes", Backup + "/s.txt.enc"},
                                 {{"Password (", "\n"}, {"type the password: ", "o\n"}}, env);
    EXPECT_EQ(r.Status, 0) << r.Out;
    EXPECT_EQ(qvtest::ReadAll(Dir / "t1/s.txt.enc"), qvtest::ReadAll(Backup + "/s.txt.enc"));
    EXPECT_NE(r.Out.find("1 files copied"), std::string::npos) << r.Out;

    r = RunCliOnTerminal({"files", "--target", Dir / "t2", "--yes", Backup + "/g.txt.gze"},
                         {{"Password (", "\n"}, {"type the password: ", "o\n"}, {"type the password: ", "s\n"}}, env);
    EXPECT_EQ(r.Status, 0) << r.Out;
    EXPECT_EQ(r.Out.find("o = OK"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("0 files copied\r\n0 kept by the overwrite rule, 1 skipped"), std::string::npos) << r.Out;
    EXPECT_EQ(Files(Dir / "t2"), std::vector<std::string>{});
}

}  // namespace
