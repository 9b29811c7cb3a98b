// The command line's result, made from the run's records alone: exit status, text and JSON.
#include <gtest/gtest.h>

#include <cerrno>

#include "support/TestSupport.h"
#include "cli/ItemText.h"
#include "cli/RunReport.h"
#include "core/ResultCodes.h"
#include "core/TargetDir.h"

namespace {

using namespace qv;

// Builds the record of a plain file. Fields not set here keep their defaults, and code 0 stands
// for no result code, which the JSON shows as null.
TItemRecord Item(const std::string& source, TItemState state, TItemCause cause = TItemCause::icNone,
                 TResultCode code = 0) {
    TItemRecord r;
    r.Source = source;
    r.State = state;
    r.Cause = cause;
    r.Code = code;
    return r;
}

// Source joins archive and member with a slash, but reports name such an item from Archive and
// Member, as in /b/a.zip:sub/m.txt, so both forms have to be filled in.
TItemRecord Member(const std::string& archive, const std::string& member, TItemState state,
                   TItemCause cause = TItemCause::icNone, TResultCode code = 0) {
    TItemRecord r = Item(archive + "/" + member, state, cause, code);
    r.Kind = TItemKind::ikMember;
    r.Archive = archive;
    r.Member = member;
    return r;
}

// Sets just the mode, which selects the form of the summary line; tests add the counts they need.
TRunSummary Summary(TRestoreMode mode) {
    TRunSummary s;
    s.Mode = mode;
    return s;
}

TEST(RunReport, ExitStatusAndStatus) {
    struct TCase {
        const char* Name;
        void (*Setup)(TRunReport&);
        int Exit;
        const char* Status;
    };
    // Kept and skipped items leave the exit status at 0; a failed item or an error message makes
    // it 1. Refused (2) and cancelled (3) win over that: the cancelled case also holds a failed
    // item, and the refused one an error message, which alone would give 1.
    const TCase cases[] = {
        {"clean", [](TRunReport& r) { r.AddItem(Item("/b/a", TItemState::isRestored)); }, 0, "ok"},
        {"kept and skipped", [](TRunReport& r) {
             r.AddItem(Item("/b/a", TItemState::isKept, TItemCause::icNever));
             r.AddItem(Item("/b/b", TItemState::isSkipped, TItemCause::icUserSkip));
         }, 0, "ok"},
        {"not found", [](TRunReport& r) { r.AddItem(Item("/b/x", TItemState::isFailed, TItemCause::icNotFound)); }, 1, "errors"},
        {"no password", [](TRunReport& r) { r.AddItem(Item("/b/x.enc", TItemState::isFailed, TItemCause::icNoPassword)); }, 1, "errors"},
        {"message", [](TRunReport& r) { r.AddMessage({"error", "No files found!"}); }, 1, "errors"},
        {"declined", [](TRunReport& r) { r.AddMessage({"question", "create?", 0}); r.SetDeclined(); }, 3, "declined"},
        {"cancelled", [](TRunReport& r) { r.AddItem(Item("/b/x", TItemState::isFailed)); r.SetCancelled(); }, 3, "cancelled"},
        {"refused", [](TRunReport& r) { r.AddMessage({"error", "inside"}); r.SetRefused(); }, 2, "refused"},
    };
    for (const auto& c : cases) {
        // Each case needs a new report, since items and messages add up in it.
        TRunReport r;
        c.Setup(r);
        EXPECT_EQ(r.ExitStatus(), c.Exit) << c.Name;
        EXPECT_EQ(r.Status(), c.Status) << c.Name;
    }
}

// Every failure is listed with its cause and counted in the summary; kept and skipped items are
// counted on a line of their own.
TEST(RunReport, TextListsAndCountsEveryFailure) {
    TRunReport r;
    r.AddItem(Item("/b/ok.txt", TItemState::isRestored));
    // A result code is the sum of severity, reason and operation; this one reads "Error: Corrupt
    // file (gunzip)".
    r.AddItem(Item("/b/x.gz", TItemState::isFailed, TItemCause::icNone, sevError + rcCorruptFile + opGunzip));
    TItemRecord denied = Item("/b/d.txt", TItemState::isFailed, TItemCause::icNone, sevError + rcCreateFailed + opCopy);
    denied.SystemError = EACCES;
    denied.SystemText = "Permission denied";
    r.AddItem(denied);
    r.AddItem(Item("/b/y.enc", TItemState::isFailed, TItemCause::icNoPassword));
    r.AddItem(Member("/b/a.zip", "sub/m.txt", TItemState::isFailed, TItemCause::icNotInArchive));
    r.AddItem(Item("/b/k.txt", TItemState::isKept, TItemCause::icNotNewer));
    r.AddItem(Item("/b/s.enc", TItemState::isSkipped, TItemCause::icUserSkip));
    // No summary is set yet, so the text holds the failures alone: restored, kept and skipped
    // items do not appear. SystemText, where there is one, follows the code's text after a colon.
    EXPECT_EQ(r.Text(), "Error restoring file: /b/x.gz\n   Error: Corrupt file (gunzip)\n"
                        "Error restoring file: /b/d.txt\n   Error: Could not create file (Copy): Permission denied\n"
                        "Error restoring file: /b/y.enc\n   Decryption failed: no password given\n"
                        "Error restoring file: /b/a.zip:sub/m.txt\n   Not in the archive\n");
    TRunSummary s = Summary(TRestoreMode::rmDirectory);
    s.Copied = 1;
    s.Errors = 1;  // the window's count leaves some out; the command line's does not
    r.SetSummary(s);
    // Four records have isFailed: x.gz, d.txt, y.enc and the zip member. That count is printed,
    // not the 1 in s.Errors.
    EXPECT_EQ(r.SummaryLine(), "1 files copied - 4 errors");
    EXPECT_NE(r.Text().find("\n1 files copied - 4 errors\n1 kept by the overwrite rule, 1 skipped\n"), std::string::npos)
        << r.Text();

    TRunReport clean;
    clean.AddItem(Item("/b/ok.txt", TItemState::isRestored));
    clean.SetSummary(Summary(TRestoreMode::rmFiles));
    // The count comes from the records: Copied is not set, but one item is restored. Without
    // failed, kept or skipped items, those parts of the text are left out.
    EXPECT_EQ(clean.Text(), "1 files copied\n");
    EXPECT_EQ(TRunReport().Text(), "");
}

TEST(RunReport, ScheduleSummaryKeepsItsSizes) {
    TRunReport r;
    r.AddItem(Item("/s/BD1/a", TItemState::isRestored));
    // The cause is icGzipHeader, but a code is given too, and here the reason line is made from
    // the code. Without a code the same cause reads "The gzip header cannot be read".
    r.AddItem(Item("/s/BD1/b.gz", TItemState::isFailed, TItemCause::icGzipHeader, sevInfo + rcReadFailed + opGzip));
    TRunSummary s = Summary(TRestoreMode::rmSchedule);
    s.Candidates = 2;
    s.CopiedSize = 68;
    s.TotalSize = 68;
    r.SetSummary(s);
    // The restored and failed counts match the two items, while the sizes of 68 B come from the
    // summary.
    EXPECT_EQ(r.SummaryLine(), "1 of 2 files copied (68 B of 68 B) - 1 errors");
    EXPECT_EQ(r.Text(), "Error restoring file: /s/BD1/b.gz\n   Info: Could not read from file (gzip)\n"
                        "1 of 2 files copied (68 B of 68 B) - 1 errors\n");
}

// The reason line of each cause a failure can have.
TEST(ItemText, ReasonOfEveryCause) {
    struct TCase {
        TItemRecord Record;
        std::string Reason;
    };
    TItemRecord readOnly = Item("/b/r", TItemState::isFailed, TItemCause::icReadOnlyKept, sevError + rcCreateFailed + opZip);
    readOnly.SystemError = errReadOnlyTarget;
    TItemRecord unreadable = Item("/b/f", TItemState::isFailed, TItemCause::icFolderUnreadable);
    unreadable.SystemError = EACCES;
    unreadable.SystemText = "Permission denied";
    TItemRecord full = Item("/b/e.enc", TItemState::isFailed, TItemCause::icNone, sevError + rcLowDiskSpace + opDecrypt);
    full.SystemError = ENOSPC;
    full.SystemText = "No space left on device";
    // Cause and code can both supply the reason: icSameTarget keeps its own text even with a code,
    // while readOnly and full are described by their code, followed by the system error.
    // errReadOnlyTarget gets its words although no SystemText is set.
    const TCase cases[] = {
        {readOnly, "Error: Could not create file (Zip): a read-only file is in the way (kept by --keep-readonly)"},
        {unreadable, "The folder cannot be read: Permission denied"},
        {full, "Error: Low disk space (Decrypt): No space left on device"},
        {Item("/b/x", TItemState::isFailed, TItemCause::icNotFound), "Not found"},
        {Item("/b/x", TItemState::isFailed, TItemCause::icNotAFile), "A folder, not a file"},
        {Item("/b/x.gz", TItemState::isFailed, TItemCause::icGzipHeader), "The gzip header cannot be read"},
        {Item("/b/a.zip", TItemState::isFailed, TItemCause::icNoMember),
         "An archive, not a member in it (name the member: ARCHIVE.zip/path/in/archive)"},
        {Item("/b/ln", TItemState::isFailed, TItemCause::icFolderLink), "A link to a folder, which is not followed"},
        {Item("/b/x.enc", TItemState::isFailed, TItemCause::icWrongPassword),
         "Decryption failed: wrong password or damaged data"},
        {Item("/b/a.zip", TItemState::isFailed, TItemCause::icSameTarget, sevError + rcExtractFailed + opZip),
         "Another member of the archive has been restored to the same name"},
    };
    for (const TCase& c : cases) EXPECT_EQ(ItemReason(c.Record), c.Reason) << c.Record.Source;
    EXPECT_EQ(ItemName(Member("/b/a.zip", "x/y", TItemState::isFailed)), "/b/a.zip:x/y");
    EXPECT_EQ(ItemName(Item("/b/p", TItemState::isFailed)), "/b/p");
}

// Names are made safe in the text, and kept exactly in the JSON.
TEST(RunReport, TextEscapesNamesJsonKeepsThem) {
    const std::string odd = "/b/\x1b]0;owned\x07\x9b\xC2\x9b\"q\"\\n\n.gz";
    TRunReport text;
    text.AddItem(Item(odd, TItemState::isFailed, TItemCause::icNotFound));
    EXPECT_EQ(text.Text(), "Error restoring file: /b/\\x1b]0;owned\\x07\\x9b\\u009b\"q\"\\n\\x0a.gz\n   Not found\n");

    // Only the JSON half needs Python, so the text has been checked before this skip.
    if (!qvtest::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    TRunReport r(true);
    r.AddMessage({"question", "Destination directory not found - create?", 1});
    r.AddItem(Item("/b/ok", TItemState::isRestored));
    TItemRecord kept = Item("/b/k", TItemState::isKept, TItemCause::icNotNewer);
    kept.TimeDiff = -50;
    kept.Target = "/t/k";
    r.AddItem(kept);
    r.AddItem(Item(odd, TItemState::isFailed, TItemCause::icNotFound));
    r.AddItem(Member("/b/a.zip", "m.txt", TItemState::isFailed, TItemCause::icNone, sevError + rcDecryptFailed + opZip));
    TRunSummary s = Summary(TRestoreMode::rmFiles);
    r.SetSummary(s);
    qvtest::TempDir dir;
    qvtest::WriteText(dir / "r.json", r.Json("files", "/t/\"q\""));
    // os.fsencode turns the lone surrogates of stray bytes back into those bytes. The script
    // expects the odd name at items[2], so the order in which items are added above matters.
    const std::string script =
        "import json,os,sys\n"
        "j=json.load(open(sys.argv[1], encoding='utf-8'))\n"
        "print(j['mode'], j['target'], j['status'], j['exit_status'], j['error_count'], j['summary'])\n"
        "print(sorted(j['counts'].items()))\n"
        "for i in j['items']: print(i['state'], i['reason'], i['code'], i['time_diff'], i['archive'], i['member'], i['kind'])\n"
        "print(os.fsencode(j['items'][2]['source']) == bytes.fromhex(sys.argv[2]))\n"
        "print(j['errors'][0]['reason'], '|', j['errors'][1]['file'], '|', j['errors'][1]['reason'])\n"
        "for m in j['messages']: print(m['kind'], m['answer'])\n";
    qvtest::WriteText(dir / "check.py", script);
    std::string hex;
    // Hex carries the name through the command line, where its control characters and quotes would
    // need care. c is unsigned so that 0x9b shifts to index 9; a negative char would index before
    // the table.
    for (unsigned char c : odd) {
        static const char kHex[] = "0123456789abcdef";
        hex += kHex[c >> 4];
        hex += kHex[c & 0xF];
    }
    std::string out;
    ASSERT_EQ(qvtest::Run("python3 " + qvtest::Quote(dir / "check.py") + " " + qvtest::Quote(dir / "r.json") + " " + hex,
                          &out),
              0);
    // error_count and errors take in the two failed items, while items lists all four. The counts
    // keep a zero for skipped, values that are not there print as None (JSON null), and the
    // member's code sum comes out as 16651. The question's answer 1 is written as JSON true.
    EXPECT_EQ(out,
              "files /t/\"q\" errors 1 2 1 files copied - 2 errors\n"
              "[('failed', 2), ('kept', 1), ('restored', 1), ('skipped', 0)]\n"
              "restored None None None None None file\n"
              "kept not-newer None -50 None None file\n"
              "failed not-found None None None None file\n"
              "failed None 16651 None /b/a.zip m.txt member\n"
              "True\n"
              "Not found | /b/a.zip:m.txt | Error: Decryption failed (Zip)\n"
              "question True\n");
    // Without a summary the field is null.
    TRunReport declined;
    declined.SetDeclined();
    EXPECT_NE(declined.Json("files", "/t").find("\"summary\": null"), std::string::npos);
}

}  // namespace
