#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "cli/RunReport.h"

namespace {

using qv::TRunReport;

TEST(ParseErrorLines, TwoLineAndOneLineEntries) {
    const auto e = qv::ParseErrorLines({
        "Error restoring file: /b/x.gz",
        "   Could not read from file",
        "Error reading gz-header: /b/bad.gz",
        "Error restoring file: /b/arch.zip:sub/a: b.txt",
        "   Decryption failed",
    });
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].File, "/b/x.gz");
    EXPECT_EQ(e[0].Text, "Error restoring file: /b/x.gz");
    EXPECT_EQ(e[0].Reason, "Could not read from file");
    EXPECT_EQ(e[1].File, "/b/bad.gz");
    EXPECT_EQ(e[1].Reason, "");
    EXPECT_EQ(e[2].File, "/b/arch.zip:sub/a: b.txt");  // only the first ": " separates
    EXPECT_EQ(e[2].Reason, "Decryption failed");
}

TEST(RunReport, ExitStatusAndStatus) {
    struct TCase {
        const char* Name;
        void (*Setup)(TRunReport&);
        int Exit;
        const char* Status;
    };
    const TCase cases[] = {
        {"clean", [](TRunReport& r) { r.SetSummary("2 files copied", false, {}); }, 0, "ok"},
        {"listed", [](TRunReport& r) { r.SetSummary("1 files copied - 1 errors", true, {"Error restoring file: x", "   t"}); }, 1, "errors"},
        {"extra", [](TRunReport& r) { r.SetSummary("1 files copied", false, {}); r.AddError({"x", "Error restoring file: x", "why"}); }, 1, "errors"},
        {"failed", [](TRunReport& r) { r.SetSummary("0 files copied", false, {}); r.SetFailed(1); }, 1, "errors"},
        {"message", [](TRunReport& r) { r.AddMessage({"error", "No files found!"}); }, 1, "errors"},
        {"info", [](TRunReport& r) { r.AddMessage({"info", "note"}); }, 0, "ok"},
        {"declined", [](TRunReport& r) { r.AddMessage({"question", "create?", 0}); r.SetDeclined(); }, 3, "declined"},
        {"cancelled", [](TRunReport& r) { r.SetSummary("1 files copied - 1 errors", true, {"E: x"}); r.SetCancelled(); }, 3, "cancelled"},
        {"refused", [](TRunReport& r) { r.AddMessage({"error", "inside"}); r.SetRefused(); }, 2, "refused"},
    };
    for (const auto& c : cases) {
        TRunReport r;
        c.Setup(r);
        EXPECT_EQ(r.ExitStatus(), c.Exit) << c.Name;
        EXPECT_EQ(r.Status(), c.Status) << c.Name;
    }
}

TEST(RunReport, TextHasTheErrorLinesThenTheSummary) {
    TRunReport r;
    r.SetSummary("1 files copied - 1 errors", true, {"Error restoring file: /b/x.gz", "   Corrupt file"});
    r.AddError({"/b/y.enc", "Error restoring file: /b/y.enc", "Decryption failed: no password given"});
    EXPECT_EQ(r.Text(),
              "Error restoring file: /b/x.gz\n"
              "   Corrupt file\n"
              "Error restoring file: /b/y.enc\n"
              "   Decryption failed: no password given\n"
              "1 files copied - 1 errors\n"
              "1 more error not counted above\n");
    TRunReport none;
    EXPECT_EQ(none.Text(), "");
}

TEST(RunReport, JsonParsesAndCarriesEverything) {
    if (!qvtest::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    TRunReport r;
    r.AddMessage({"question", "Destination directory not found - create?", 1});
    r.SetSummary("1 files copied - 1 errors", true,
                 {"Error restoring file: /b/\"odd\"\\name\n.gz", "   Corrupt file", "Error reading gz-header: /b/h.gz"});
    r.AddError({"/b/\xFFz.enc", "Error restoring file: /b/\xFFz.enc", "Decryption failed: wrong password or damaged data"});
    qvtest::TempDir dir;
    qvtest::WriteText(dir / "r.json", r.Json("dir", "/t/\"q\""));
    std::string out;
    const std::string script =
        "import json,sys\n"
        "j=json.load(open(sys.argv[1], encoding='utf-8'))\n"
        "print(j['mode'], j['target'], j['status'], j['exit_status'], j['error_count'])\n"
        "print(j['summary'])\n"
        "for e in j['errors']: print(repr(e['file']), repr(e['reason']))\n"
        "for m in j['messages']: print(m['kind'], m['answer'])\n";
    qvtest::WriteText(dir / "check.py", script);
    ASSERT_EQ(qvtest::Run("python3 " + qvtest::Quote(dir / "check.py") + " " + qvtest::Quote(dir / "r.json"), &out), 0);
    EXPECT_EQ(out,
              "dir /t/\"q\" errors 1 3\n"
              "1 files copied - 1 errors\n"
              "'/b/\"odd\"\\\\name\\n.gz' 'Corrupt file'\n"
              "'/b/h.gz' None\n"
              "'/b/\xEF\xBF\xBDz.enc' 'Decryption failed: wrong password or damaged data'\n"
              "question True\n");
    // Without a summary the field is null.
    TRunReport declined;
    declined.SetDeclined();
    EXPECT_NE(declined.Json("files", "/t").find("\"summary\": null"), std::string::npos);
}

TEST(Printable, ControlCharactersCannotSteerATerminal) {
    EXPECT_EQ(qv::Printable("a\x1b[2Jb\nc\x7f"), "a?[2Jb?c?");
    EXPECT_EQ(qv::Printable("a\x1b\nb", true), "a?\nb");
    EXPECT_EQ(qv::Printable("caf\xC3\xA9"), "caf\xC3\xA9");
}

}  // namespace
