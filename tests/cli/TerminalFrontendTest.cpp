/*
 * Drives the command-line frontend through the calls a restore job makes on it, then checks the
 * exit status, the recorded errors and messages, and the text on both outputs. FrontendTest sends
 * the outputs to files, so a test makes its calls and compares the text afterwards. TtyTest adds a
 * pseudo-terminal: the test thread blocks in a question on the slave end while a second thread
 * types the answers into the master end. That thread has to be joined before its screen text is
 * read or the terminal is replaced.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <thread>

#include "support/TestSupport.h"
#include "cli/StopSignal.h"
#include "cli/TerminalFrontend.h"

namespace {

using qv::TPasswordResult;
using qv::TSecretBytes;

// The caller's buffer goes in as well as out: tests seed it with a known value to see that a skip
// or a cancel leaves it alone. Only the result is returned.
TPasswordResult Ask(qv::TTerminalFrontend& f, const std::string& title, const std::string& prompt, TSecretBytes& pwd) {
    qv::TPasswordQuestion q;
    q.Title = title;
    q.Prompt = prompt;
    return f.AskPassword(q, pwd).Result;
}

void Summary(qv::TTerminalFrontend& f, const std::string& info, qv::TSummaryIcon icon,
             std::vector<std::string> details) {
    qv::TRunSummary s;
    s.Info = info;
    s.Icon = icon;
    s.Details = std::move(details);
    f.ShowSummary(s);
}

qv::TMessage Msg(const std::string& text) {
    qv::TMessage m;
    m.Text = text;
    return m;
}

// A frontend whose output goes to two files of a temporary folder.
class FrontendTest : public ::testing::Test {
protected:
    // Opens both outputs with O_TRUNC, so a second Make in one test empties what the first
    // frontend wrote; compare the earlier text before calling it again. The options come by value,
    // which lets the defaults below be filled in without changing the caller's copy. Without the
    // last two arguments the frontend has neither a password source nor a terminal.
    std::unique_ptr<qv::TTerminalFrontend> Make(qv::TCliOptions o, std::unique_ptr<qv::TPasswordSource> pw = nullptr,
                                                std::unique_ptr<qv::TTerminal> tty = nullptr) {
        // Filled in only where the test left them empty. The JSON test relies on this: it sets no
        // target and expects "/t" in the output.
        if (o.Target.empty()) o.Target = "/t";
        if (o.ModeName.empty()) o.ModeName = "files";
        qv::TFrontendIo io;
        io.OutFd = ::open((Dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        io.ErrFd = ::open((Dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        Fds.push_back(io.OutFd);
        Fds.push_back(io.ErrFd);
        io.Password = std::move(pw);
        io.Tty = std::move(tty);
        return std::make_unique<qv::TTerminalFrontend>(o, std::move(io));
    }
    // Runs after the test body, when the frontends local to it are already destroyed, so none of
    // them still writes to these descriptors.
    void TearDown() override {
        for (int fd : Fds) ::close(fd);
    }
    // Reads the file by its path as it stands now, so a test can look at the output between two
    // calls as well as at the end.
    std::string Out() { return qvtest::ReadText(Dir / "out"); }
    std::string Err() { return qvtest::ReadText(Dir / "err"); }

    qvtest::TempDir Dir;
    // Two entries for each Make: a test that builds three frontends has six to close.
    std::vector<int> Fds;
};

TEST_F(FrontendTest, ReadsTheOptions) {
    qv::TCliOptions o;
    o.Mode = qv::TRestoreMode::rmDirectory;
    o.Sources = {"/b/src"};
    o.Target = "/t/x";
    o.Overwrite = qv::TOverwriteMode::omOlder;
    o.Tolerance = 9;
    o.IgnoreDst = true;
    o.Unpack = false;
    o.OverwriteProtected = false;
    o.SetMask = "BD*";
    o.DriveMask = "C";
    o.Date = {2024, 3, 1};
    auto f = Make(o);
    EXPECT_EQ(f->RestoreMode(), qv::TRestoreMode::rmDirectory);
    EXPECT_EQ(f->TargetText(), "/t/x");
    // In directory mode the single source is the folder and the file list stays empty.
    EXPECT_EQ(f->SelectedFolder(), "/b/src");
    EXPECT_TRUE(f->SelectedFiles().empty());
    EXPECT_EQ(f->OverwriteMode(), qv::TOverwriteMode::omOlder);
    EXPECT_EQ(f->DeltaTime(), 9);
    EXPECT_TRUE(f->DstIgnore());
    EXPECT_FALSE(f->UnpackGzip());
    EXPECT_FALSE(f->OverwriteProtected());
    EXPECT_EQ(f->SetMask(), "BD*");
    EXPECT_EQ(f->DriveMask(), "C");
    EXPECT_EQ(f->ReferenceDate().Month, 3);
    // The same options in files mode turn this round: both sources form the file list and the
    // folder is empty.
    o.Mode = qv::TRestoreMode::rmFiles;
    o.Sources = {"/b/1", "/b/2"};
    auto g = Make(o);
    EXPECT_EQ(g->SelectedFiles(), (std::vector<std::string>{"/b/1", "/b/2"}));
    EXPECT_EQ(g->SelectedFolder(), "");
}

TEST_F(FrontendTest, WithoutPasswordOrTerminalAnEncryptedFileIsAnError) {
    auto f = Make({});
    f->ShowStatus(true);
    f->ShowFile("/b/secret.enc");
    TSecretBytes pwd;
    // There is nobody to ask and no source to draw on, so the question comes back as a skip at
    // once and the buffer stays empty.
    EXPECT_EQ(Ask(*f, "QvRestore", "To restore encrypted file:\r\n/b/secret.enc\r\nrequires a password!", pwd),
              TPasswordResult::prSkip);
    EXPECT_TRUE(pwd.Empty());
    Summary(*f, "0 files copied", qv::TSummaryIcon::siInfo, {});
    f->ShowStatus(false);
    f->Finish();
    EXPECT_EQ(f->Report().ExitStatus(), qv::esErrors);
    // The summary was handed in without details, so the skipped file is listed by the frontend
    // itself, ahead of the summary's own line. The last line then counts it, because "0 files
    // copied" says nothing of an error.
    EXPECT_EQ(Out(),
              "Error restoring file: /b/secret.enc\n"
              "   Decryption failed: no password given\n"
              "0 files copied\n"
              "1 more error not counted above\n");
    // Without a terminal each file is a line of its own on standard error.
    EXPECT_EQ(Err(), "/b/secret.enc\n");
}

TEST_F(FrontendTest, AWrongPasswordFromASourceIsTriedOncePerFile) {
    auto f = Make({}, qv::MakeFixedPasswordSource(TSecretBytes("pw"), "QVRESTORE_PASSWORD"));
    f->ShowStatus(true);
    f->ShowFile("/b/a.enc");
    TSecretBytes pwd;
    EXPECT_EQ(Ask(*f, "", "first", pwd), TPasswordResult::prOK);
    EXPECT_EQ(pwd.Bytes(), "pw");
    pwd.Clear();
    // No ShowFile came in between, so this is the same file asking again: the source's password
    // has failed for it, and the answer is a skip that leaves the cleared buffer empty.
    EXPECT_EQ(Ask(*f, "", "again", pwd), TPasswordResult::prSkip);
    EXPECT_TRUE(pwd.Empty());
    // Showing another file starts afresh, and the same password is offered once more.
    f->ShowFile("/b/b.enc");
    EXPECT_EQ(Ask(*f, "", "first", pwd), TPasswordResult::prOK);
    const auto errors = f->Report().Errors();
    // Only the skip made an entry. The two questions answered with a password add none.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].File, "/b/a.enc");
    EXPECT_EQ(errors[0].Reason, qv::kReasonWrongPassword);
    // The password is never written anywhere.
    f->Finish();
    EXPECT_EQ(Out().find("pw\n"), std::string::npos);
    EXPECT_EQ(Err().find("pw\n"), std::string::npos);
}

TEST_F(FrontendTest, QuestionsWithYesWithoutTerminalAndQuiet) {
    qv::TCliOptions yes;
    yes.Yes = true;
    auto f = Make(yes);
    // With Yes set the question is not put to anyone, but it is still written out together with
    // the answer it got.
    EXPECT_TRUE(f->Confirm(Msg("Destination directory not found - create?")));
    EXPECT_EQ(f->Report().ExitStatus(), qv::esOk);
    EXPECT_EQ(Err(), "Destination directory not found - create? yes (--yes)\n");

    auto g = Make({});
    // With neither Yes nor a terminal the answer is no. The run then counts as declined, with the
    // exit status of a cancelled one, and the question is kept in the report with answer 0.
    EXPECT_FALSE(g->Confirm(Msg("Destination directory not empty - start restore anyway?")));
    EXPECT_EQ(g->Report().ExitStatus(), qv::esCancelled);
    EXPECT_EQ(g->Report().Status(), "declined");
    EXPECT_NE(Err().find("no terminal"), std::string::npos);
    ASSERT_EQ(g->Report().Messages().size(), 1u);
    EXPECT_EQ(g->Report().Messages()[0].Answer, 0);

    qv::TCliOptions quiet;
    quiet.Yes = true;
    quiet.Quiet = true;
    auto h = Make(quiet);
    h->ShowStatus(true);
    // Quiet hides the question and the file line, yet the answer is still yes.
    EXPECT_TRUE(h->Confirm(Msg("3 files found - start restore?")));
    h->ShowFile("/b/x");
    EXPECT_EQ(Err(), "");
}

TEST_F(FrontendTest, ErrorBoxOfASingleFileJoinsTheErrorList) {
    auto f = Make({});
    f->ShowStatus(true);
    f->ShowFile("/b/one.gz");
    // The box names no file. The text becomes the reason for the file last shown, which is why the
    // expected output pairs "Corrupt file" with /b/one.gz.
    f->Error(Msg("Corrupt file"), qv::TBoxPlace::bpCentred);
    Summary(*f, "0 files copied", qv::TSummaryIcon::siInfo, {});
    f->Finish();
    EXPECT_EQ(f->Report().ExitStatus(), qv::esErrors);
    EXPECT_EQ(Out(), "Error restoring file: /b/one.gz\n   Corrupt file\n0 files copied\n1 more error not counted above\n");

    qv::TCliOptions sched;
    sched.Mode = qv::TRestoreMode::rmSchedule;
    sched.ModeName = "schedule";
    auto g = Make(sched);
    g->ShowStatus(true);
    g->ShowFile("Searching for files");
    // Mode and box place both differ from the case above, and the last thing shown was a progress
    // text, not a file. The message goes to standard error and makes no entry in the error list,
    // but the exit status is still that of errors.
    g->Error(Msg("No files found!"), qv::TBoxPlace::bpAtButton);
    g->Finish();
    EXPECT_EQ(g->Report().ExitStatus(), qv::esErrors);
    EXPECT_TRUE(g->Report().Errors().empty());
    EXPECT_NE(Err().find("No files found!\n"), std::string::npos);
    EXPECT_EQ(Out(), "");
}

TEST_F(FrontendTest, JsonGoesToStandardOutput) {
    qv::TCliOptions o;
    o.Json = true;
    o.ModeName = "dir";
    auto f = Make(o);
    Summary(*f, "1 files copied - 1 errors", qv::TSummaryIcon::siError,
                   {"Error restoring file: /b/x", "   Corrupt file"});
    f->Finish();
    const std::string out = Out();
    // rfind with position 0 can match only at the very start, so this is a "starts with" test; the
    // rest of the JSON is left open.
    EXPECT_EQ(out.rfind("{\"mode\": \"dir\", \"target\": \"/t\", \"status\": \"errors\", \"exit_status\": 1", 0), 0u)
        << out;
    EXPECT_EQ(out.back(), '\n');
}

// The parent sees only the exit code, so each check in the child leaves with a number of its own,
// 10 to 14, that tells which one failed. The first Pump shows that nothing stops without a signal;
// the two after it must call the handler once between them. From then on a password question
// cancels and a yes/no question answers no.
TEST_F(FrontendTest, StopSignalStopsTheJobOnce) {
    // The stop flag is process-wide and stays set, so this runs in a child process.
    EXPECT_EXIT(
        {
            auto f = Make({});
            int stops = 0;
            f->SetStopHandler([&stops] { ++stops; });
            f->ShowStatus(true);
            f->Pump();
            if (stops != 0) std::_Exit(10);
            qv::InstallStopSignals();
            ::raise(SIGINT);  // the handler, not the default action
            f->Pump();
            f->Pump();
            if (stops != 1) std::_Exit(11);
            TSecretBytes pwd;
            if (Ask(*f, "", "p", pwd) != TPasswordResult::prCancel) std::_Exit(12);
            if (f->Confirm(Msg("q?"))) std::_Exit(13);
            if (f->Report().ExitStatus() != qv::esCancelled || f->Report().Status() != "cancelled") std::_Exit(14);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The terminal prompt, on a pseudo-terminal: the "user" answers once the prompt has appeared.
class TtyTest : public FrontendTest {
protected:
    void SetUp() override {
        ASSERT_EQ(::openpty(&Master, &Slave, nullptr, nullptr, nullptr), 0);
    }
    // The thread reads from Master, so it is joined before that descriptor is closed.
    void TearDown() override {
        if (User.joinable()) User.join();
        ::close(Master);
        FrontendTest::TearDown();
    }
    // Hands the slave over to the TTerminal, so call it once for each opened pair; a second one
    // would close the same descriptor again.
    std::unique_ptr<qv::TTerminal> Tty() { return std::make_unique<qv::TTerminal>(Slave); }
    // A fresh terminal for the next case of a table (the last one's slave went with its TTerminal).
    void NewTerminal() {
        int m = -1, s = -1;
        // A failed ASSERT returns from this method only, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE. Join the User thread first, since it reads the Master replaced
        // here.
        ASSERT_EQ(::openpty(&m, &s, nullptr, nullptr, nullptr), 0);
        std::swap(m, Master);
        ::close(m);
        Slave = s;
    }
    // Answers each time `cue` appears in the output, with the next of `answers`.
    void Answer(std::string cue, std::vector<std::string> answers) {
        // The cue and the answers are copied because this method returns while the thread still
        // runs. Join the previous thread before calling again: assigning to a joinable std::thread
        // ends the program.
        User = std::thread([this, cue, answers] {
            size_t next = 0, seen = 0;
            char buf[512];
            while (next < answers.size()) {
                const ssize_t n = ::read(Master, buf, sizeof buf);
                if (n <= 0) break;
                Screen.append(buf, static_cast<size_t>(n));
                // The search runs over all the text so far, not just the last chunk, so a cue
                // split between two reads is still found. One read may also bring several cues,
                // hence the loop.
                for (size_t p = Screen.find(cue, seen); p != std::string::npos && next < answers.size();
                     p = Screen.find(cue, seen)) {
                    // Moves past the match so that a cue is answered once: a two-character cue
                    // found at 10 puts the next search at 12.
                    seen = p + cue.size();
                    const std::string& a = answers[next++];
                    if (::write(Master, a.data(), a.size()) < 0) return;
                }
            }
        });
    }
    int Master = -1, Slave = -1;  // the slave is closed by the TTerminal
    std::thread User;
    // Filled by the User thread without a lock, so read it only after the join.
    std::string Screen;
};

TEST_F(TtyTest, PasswordTypedWithoutEcho) {
    auto f = Make({}, nullptr, Tty());
    f->ShowFile("/b/a.enc");
    Answer("Password (", {"s3cret word\n"});
    TSecretBytes pwd;
    EXPECT_EQ(Ask(*f, "QvRestore", "To restore encrypted file:\r\n/b/a.enc\r\nrequires a password!", pwd),
              TPasswordResult::prOK);
    // The line break ends the input and is not part of the password; the space inside it is kept.
    EXPECT_EQ(pwd.Bytes(), "s3cret word");
    User.join();
    EXPECT_NE(Screen.find("To restore encrypted file:"), std::string::npos);
    EXPECT_EQ(Screen.find("s3cret"), std::string::npos) << Screen;
}

TEST_F(TtyTest, EmptyLineOffersSkipCancelAndOk) {
    // Keys are typed one per prompt. Password is what the buffer must hold afterwards: "old" means
    // untouched, an empty string means that OK replaced it with nothing.
    struct TCase {
        std::vector<std::string> Keys;
        TPasswordResult Result;
        std::string Password;
    };
    // In the fourth case the first empty line opens the choices, "x" is none of them and they are
    // asked again, the next empty line returns to the password prompt, and "again" is taken as the
    // password.
    const TCase cases[] = {
        {{"\n", "s\n"}, TPasswordResult::prSkip, "old"},
        {{"\n", "c\n"}, TPasswordResult::prCancel, "old"},
        {{"\n", "o\n"}, TPasswordResult::prOK, ""},
        {{"\n", "x\n", "\n", "again\n"}, TPasswordResult::prOK, "again"},  // unknown choice, then type again
        {{"\x04"}, TPasswordResult::prCancel, "old"},                        // Ctrl-D
    };
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(NewTerminal());
        auto f = Make({}, nullptr, Tty());
        f->ShowFile("/b/a.enc");
        // Every prompt line ends in ": "; answer each in turn.
        Answer(": ", c.Keys);
        TSecretBytes pwd("old");
        EXPECT_EQ(Ask(*f, "", "prompt", pwd), c.Result) << c.Keys[0] << c.Keys.back();
        EXPECT_EQ(pwd.Bytes(), c.Password);
        // A skip leaves the run going; only a cancel marks the report as cancelled.
        EXPECT_EQ(f->Report().Cancelled(), c.Result == TPasswordResult::prCancel);
        User.join();
    }
}

TEST_F(TtyTest, QuestionOnTheTerminal) {
    // A bare Enter means yes, as the capital Y in the cue suggests. "maybe" is neither answer, so
    // the question comes again and takes the "no"; Ctrl-D counts as no.
    const std::vector<std::pair<std::vector<std::string>, bool>> cases = {
        {{"\n"}, true}, {{"y\n"}, true}, {{"n\n"}, false}, {{"maybe\n", "no\n"}, false}, {{"\x04"}, false}};
    for (const auto& [keys, yes] : cases) {
        ASSERT_NO_FATAL_FAILURE(NewTerminal());
        auto f = Make({}, nullptr, Tty());
        Answer("[Y/n] ", keys);
        EXPECT_EQ(f->Confirm(Msg("Destination directory not found - create?")), yes) << keys[0];
        EXPECT_EQ(f->Report().Declined(), !yes);
        User.join();
    }
}

}  // namespace
