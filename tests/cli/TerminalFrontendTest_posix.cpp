/*
 * Checks the command-line frontend from the side of the job that calls it: options read back,
 * password and yes/no questions, item records, messages, the summary and the final Finish. Items
 * reach the report as records, and the tests compare them with the text on the two outputs, which
 * FrontendTest directs to files. TtyTest puts a pseudo-terminal in front of the same frontend and
 * lets a second thread type the answers. That thread shares the screen text and the master
 * descriptor with the test, so it is joined before either is used again.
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

// Returns the whole answer, so a test can check the cause of a skip as well as the result. The
// again flag tells the frontend that the last password for this file was wrong.
qv::TPasswordAnswer Ask(qv::TTerminalFrontend& f, const std::string& file, TSecretBytes& pwd,
                        qv::TEncryptedKind kind = qv::TEncryptedKind::ekEncFile, bool again = false) {
    qv::TPasswordQuestion q;
    q.Title = "QvRestore";
    q.Kind = kind;
    q.File = file;
    q.AfterWrongPassword = again;
    q.Prompt = "To restore encrypted file:\r\n" + file + "\r\nrequires a password!";
    return f.AskPassword(q, pwd);
}

// The path repeats the name that stands inside the text; it stays empty for messages that name no
// file.
qv::TMessage Msg(qv::TMessageId id, const std::string& text, const std::string& path = "") {
    qv::TMessage m;
    m.Id = id;
    m.Text = text;
    m.Path = path;
    return m;
}

// Builds the record of an item that failed, with the least a report needs: which file it was, that
// it failed and why.
qv::TItemRecord Failed(const std::string& source, qv::TResultCode code) {
    qv::TItemRecord r;
    r.Source = source;
    r.State = qv::TItemState::isFailed;
    r.Code = code;
    return r;
}

// A frontend whose output goes to two files of a temporary folder.
class FrontendTest : public ::testing::Test {
protected:
    // Each call truncates the two files, so they hold only what was written since the newest
    // frontend was made. Check the text of an earlier one first. The password source and the
    // terminal are optional, and leaving both out gives a frontend that can ask nobody.
    std::unique_ptr<qv::TTerminalFrontend> Make(qv::TCliOptions o, std::unique_ptr<qv::TPasswordSource> pw = nullptr,
                                                std::unique_ptr<qv::TTerminal> tty = nullptr) {
        // Tests that care about neither value get these; the JSON test expects this target back.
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
    // The frontends are locals of the test body and are gone by now, so the descriptors can be
    // closed under them.
    void TearDown() override {
        for (int fd : Fds) ::close(fd);
    }
    std::string Out() { return qvtest::ReadText(Dir / "out"); }
    std::string Err() { return qvtest::ReadText(Dir / "err"); }

    qvtest::TempDir Dir;
    // Also takes descriptors that a test opens itself, so that TearDown closes them with the rest.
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
    // The mode decides where the sources go: here the one source is the folder and there are no
    // selected files.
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
    // With files mode the two sources become the file list, and the folder reads as empty.
    o.Mode = qv::TRestoreMode::rmFiles;
    o.Sources = {"/b/1", "/b/2"};
    auto g = Make(o);
    EXPECT_EQ(g->SelectedFiles(), (std::vector<std::string>{"/b/1", "/b/2"}));
    EXPECT_EQ(g->SelectedFolder(), "");
}

// Without a password source or a terminal an encrypted file is skipped as a failure of its own
// cause; a source's password is tried once per file.
TEST_F(FrontendTest, PasswordsNobodyTypes) {
    auto f = Make({});
    f->ShowStatus(true);
    f->ShowFile("/b/secret.enc");
    TSecretBytes pwd;
    auto a = Ask(*f, "/b/secret.enc", pwd);
    EXPECT_EQ(a.Result, TPasswordResult::prSkip);
    // The cause tells this skip, where no password could be had, from the one further down, where
    // a password was tried and failed.
    EXPECT_EQ(a.SkipCause, qv::TItemCause::icNoPassword);
    EXPECT_TRUE(pwd.Empty());
    // Without a terminal each file is a line of its own on standard error.
    EXPECT_EQ(Err(), "/b/secret.enc\n");

    auto g = Make({}, qv::MakeFixedPasswordSource(TSecretBytes("pw"), "QVRESTORE_PASSWORD"));
    a = Ask(*g, "/b/a.enc", pwd);
    EXPECT_EQ(a.Result, TPasswordResult::prOK);
    EXPECT_EQ(pwd.Bytes(), "pw");
    pwd.Clear();
    // The file is the same, but the question now says that the last password was wrong. The source
    // has nothing else to offer, so the answer is a skip with its own cause, and the buffer
    // cleared above stays empty.
    a = Ask(*g, "/b/a.enc", pwd, qv::TEncryptedKind::ekEncFile, true);
    EXPECT_EQ(a.Result, TPasswordResult::prSkip);
    EXPECT_EQ(a.SkipCause, qv::TItemCause::icWrongPassword);
    EXPECT_TRUE(pwd.Empty());
    g->Finish();
    EXPECT_EQ((Out() + Err()).find("pw\n"), std::string::npos);
}

TEST_F(FrontendTest, QuestionsWithYesWithoutTerminalAndQuiet) {
    qv::TCliOptions yes;
    yes.Yes = true;
    auto f = Make(yes);
    EXPECT_TRUE(f->Confirm(Msg(qv::TMessageId::miCreateTarget, "Destination directory not found - create?")));
    EXPECT_EQ(f->Report().ExitStatus(), qv::esOk);
    // The answer given by the option is written after the question, so the output shows what was
    // agreed to.
    EXPECT_EQ(Err(), "Destination directory not found - create? yes (--yes)\n");

    auto g = Make({});
    // Nobody can answer and Yes is not set, so the question counts as refused and is recorded with
    // answer 0.
    EXPECT_FALSE(g->Confirm(Msg(qv::TMessageId::miTargetNotEmpty, "Destination directory not empty - start restore anyway?")));
    EXPECT_NE(Err().find("no terminal"), std::string::npos);
    ASSERT_EQ(g->Report().Messages().size(), 1u);
    EXPECT_EQ(g->Report().Messages()[0].Answer, 0);

    qv::TCliOptions quiet;
    quiet.Yes = true;
    quiet.Quiet = true;
    auto h = Make(quiet);
    h->ShowStatus(true);
    EXPECT_TRUE(h->Confirm(Msg(qv::TMessageId::miStartSchedule, "3 files found - start restore?")));
    h->ShowFile("/b/x");
    // Quiet silences the question and the file line alike, though Confirm above still answered
    // yes.
    EXPECT_EQ(Err(), "");
}

// The error box of the one selected file is its record, listed and counted like any other; other
// boxes are messages on standard error, line by line, names escaped.
TEST_F(FrontendTest, ErrorBoxesAndMessages) {
    auto f = Make({});
    f->ShowStatus(true);
    f->ShowFile("/b/one.gz");
    // The code is a sum of severity, reason and operation. Each part shows up in the text expected
    // below: "Error", "Corrupt file" and "(gunzip)".
    f->ItemDone(Failed("/b/one.gz", qv::sevError + qv::rcCorruptFile + qv::opGunzip));
    // Reports the failure that the record above already holds. It must not count twice: the
    // expected output lists the file once and ends in "1 errors".
    f->Error(Msg(qv::TMessageId::miItemFailed, "Error: Corrupt file (gunzip)"), qv::TBoxPlace::bpCentred);
    qv::TRunSummary s;
    s.Info = "0 files copied";
    f->ShowSummary(s);
    EXPECT_TRUE(f->Finish());
    EXPECT_EQ(f->Report().ExitStatus(), qv::esErrors);
    EXPECT_EQ(Out(), "Error restoring file: /b/one.gz\n   Error: Corrupt file (gunzip)\n0 files copied - 1 errors\n");

    auto g = Make({});
    g->Error(Msg(qv::TMessageId::miTargetInsideSource,
                 "The destination directory lies inside the folder to be restored:\r\n/b/in\x1b[2Jside\r\nPlease "
                 "choose another destination.",
                 "/b/in\x1b[2Jside"),
             qv::TBoxPlace::bpAtButton);
    g->Error(Msg(qv::TMessageId::miNoFilesFound, "No files found!"), qv::TBoxPlace::bpAtButton);
    // Each \r\n of the message becomes a plain line break, while the escape byte inside the name
    // is written as the four characters \x1b, so it cannot clear the screen. A message without a
    // final break gets one.
    EXPECT_EQ(Err(), "The destination directory lies inside the folder to be restored:\n/b/in\\x1b[2Jside\n"
                     "Please choose another destination.\n"
                     "No files found!\n");
    EXPECT_EQ(g->Report().ExitStatus(), qv::esErrors);
    // Boxes that belong to no item are kept as messages. The ASSERT stops the test here if there
    // are none, because the next check indexes the first.
    ASSERT_EQ(g->Report().Messages().size(), 2u);
    // The JSON keeps the name exactly and the lines as lines.
    EXPECT_EQ(g->Report().Messages()[0].Text,
              "The destination directory lies inside the folder to be restored:\n/b/in\x1b[2Jside\nPlease choose "
              "another destination.");
}

TEST_F(FrontendTest, JsonGoesToStandardOutputAndAFullOutputIsNoSuccess) {
    qv::TCliOptions o;
    o.Json = true;
    o.ModeName = "dir";
    auto f = Make(o);
    f->ItemDone(Failed("/b/x", qv::sevError + qv::rcCorruptFile));
    qv::TRunSummary s;
    s.Mode = qv::TRestoreMode::rmDirectory;
    f->ShowSummary(s);
    EXPECT_TRUE(f->Finish());
    const std::string out = Out();
    // Searching backwards from position 0 can match only at the start, so this compares the
    // beginning of the output and leaves the rest open.
    EXPECT_EQ(out.rfind("{\"mode\": \"dir\", \"target\": \"/t\", \"status\": \"errors\", \"exit_status\": 1", 0), 0u)
        << out;
    EXPECT_EQ(out.back(), '\n');

    // Standard output on a full disk.
    qv::TFrontendIo io;
    // Every write to /dev/full fails with "no space left", which gives a full disk without filling
    // one.
    io.OutFd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    io.ErrFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(io.OutFd, 0);
    Fds.push_back(io.OutFd);
    Fds.push_back(io.ErrFd);
    qv::TCliOptions plain;
    plain.Target = "/t";
    // Built by hand, since Make would send the output to ordinary files.
    qv::TTerminalFrontend full(plain, std::move(io));
    full.ShowSummary(s);
    // The lost output shows in the return value of Finish, so a caller has to look at it before
    // reporting success.
    EXPECT_FALSE(full.Finish());
}

// The live line follows the bytes of the item being restored, a member too (whose bar the window
// leaves standing), and counts the bytes of the items that ended.
TEST_F(FrontendTest, LiveLineShowsTheBytesOfAMember) {
    qv::TFrontendIo io;
    io.OutFd = ::open((Dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    io.ErrFd = ::open((Dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Fds.push_back(io.OutFd);
    Fds.push_back(io.ErrFd);
    // Switched on by hand, as standard error is a file here and not a terminal.
    io.LiveLine = true;
    qv::TCliOptions o;
    o.Target = "/t";
    o.Mode = qv::TRestoreMode::rmDirectory;
    qv::TTerminalFrontend f(o, std::move(io));
    f.ShowStatus(true);
    qv::TItemRecord first;
    first.State = qv::TItemState::isRestored;
    first.Size = 1024 * 1024;
    f.ItemDone(first);
    f.ShowFile("big\x1b.bin");
    // Redraws come at most ten times a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    // 5 of 10 MiB gives the 50%. The total adds the finished item, 1 + 5 = 6.0 MB, while the file
    // count stays at 1 because the second item has not ended.
    f.ShowBytes(5 * 1024 * 1024, 10 * 1024 * 1024);
    const std::string err = Err();
    EXPECT_NE(err.find("[ 50%] 1 file, 6.0 MB, "), std::string::npos) << err;
    // The rate between the two checked pieces depends on timing, so only the text before and after
    // it is compared. The escape byte in the name is written out here too.
    EXPECT_NE(err.find("/s  big\\x1b.bin"), std::string::npos) << err;
}

// Checks inside the child can report only through its exit code, so each has its own, from 10 to
// 13. InstallStopSignals has to come before raise, or SIGINT would end the child. The two Pump
// calls after the signal must run the handler once in all, and later questions are refused without
// anyone being asked.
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
            if (Ask(*f, "/b/p.enc", pwd).Result != TPasswordResult::prCancel) std::_Exit(12);
            if (f->Confirm(Msg(qv::TMessageId::miCreateTarget, "q?"))) std::_Exit(13);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The terminal prompt, on a pseudo-terminal: the "user" answers once the prompt has appeared.
class TtyTest : public FrontendTest {
protected:
    // If this ASSERT fails, the test body is not run. The base class has no SetUp of its own to
    // call.
    void SetUp() override {
        ASSERT_EQ(::openpty(&Master, &Slave, nullptr, nullptr, nullptr), 0);
    }
    // Join first, close second: the thread may still be reading from Master.
    void TearDown() override {
        if (User.joinable()) User.join();
        ::close(Master);
        FrontendTest::TearDown();
    }
    // The TTerminal takes the slave over and closes it, so each opened pair allows one call.
    std::unique_ptr<qv::TTerminal> Tty() { return std::make_unique<qv::TTerminal>(Slave); }
    // A fresh terminal for the next case of a table (the last one's slave went with its TTerminal).
    void NewTerminal() {
        int m = -1, s = -1;
        ASSERT_EQ(::openpty(&m, &s, nullptr, nullptr, nullptr), 0);
        // After the swap m holds the old master, which is then closed. The User thread must have
        // been joined by now, as it reads through this member.
        std::swap(m, Master);
        ::close(m);
        Slave = s;
    }
    // Answers each time `cue` appears in the output, with the next of `answers`.
    void Answer(std::string cue, std::vector<std::string> answers) {
        // Runs beside the test because the question blocks until its answer arrives. The arguments
        // are copied, as this method returns long before the thread ends, and the last thread must
        // be joined before a new one is assigned.
        User = std::thread([this, cue, answers] {
            size_t next = 0, seen = 0;
            char buf[512];
            while (next < answers.size()) {
                const ssize_t n = ::read(Master, buf, sizeof buf);
                // A read ends this way once the slave is closed, which keeps the thread from
                // waiting for a cue that will not come.
                if (n <= 0) break;
                Screen.append(buf, static_cast<size_t>(n));
                // A cue cut in two by the reads, say "[Y/" and then "n] ", is found on the second
                // pass because the text is collected and the search position moves only on a
                // match.
                for (size_t p = Screen.find(cue, seen); p != std::string::npos && next < answers.size();
                     p = Screen.find(cue, seen)) {
                    seen = p + cue.size();
                    const std::string& a = answers[next++];
                    if (::write(Master, a.data(), a.size()) < 0) return;
                }
            }
        });
    }
    int Master = -1, Slave = -1;  // the slave is closed by the TTerminal
    std::thread User;
    // Written by the User thread without a lock; touch it only before that thread starts or after
    // it is joined.
    std::string Screen;
};

TEST_F(TtyTest, PasswordTypedWithoutEcho) {
    auto f = Make({}, nullptr, Tty());
    f->ShowFile("/b/a.enc");
    Answer("Password (", {"s3cret word\n"});
    TSecretBytes pwd;
    EXPECT_EQ(Ask(*f, "/b/a\x1b[2J.enc", pwd).Result, TPasswordResult::prOK);
    EXPECT_EQ(pwd.Bytes(), "s3cret word");
    // Makes Screen ready to read. The master end sees \r\n at each line end, since a
    // pseudo-terminal by default turns a written \n into that pair.
    User.join();
    // The prompt's own lines, the name escaped.
    EXPECT_NE(Screen.find("To restore encrypted file:\r\n/b/a\\x1b[2J.enc\r\nrequires a password!"), std::string::npos)
        << Screen;
    EXPECT_EQ(Screen.find("s3cret"), std::string::npos) << Screen;
}

// An empty line offers the choices; OK without a password only where it restores something.
TEST_F(TtyTest, EmptyLineOffersSkipCancelAndOk) {
    // Password is what the buffer holds afterwards. It starts as "old", so that value shows that
    // the call left it alone.
    struct TCase {
        qv::TEncryptedKind Kind;
        std::vector<std::string> Keys;
        TPasswordResult Result;
        std::string Password;
    };
    const qv::TEncryptedKind enc = qv::TEncryptedKind::ekEncFile, gze = qv::TEncryptedKind::ekGzeFile,
                             member = qv::TEncryptedKind::ekMember;
    // For the .gze case the empty line opens the choices, "o" is refused and the choices come
    // again, then "s" skips. The same "o" for an .enc file is accepted and leaves an empty
    // password.
    const TCase cases[] = {
        {enc, {"\n", "s\n"}, TPasswordResult::prSkip, "old"},
        {enc, {"\n", "c\n"}, TPasswordResult::prCancel, "old"},
        {enc, {"\n", "o\n"}, TPasswordResult::prOK, ""},
        {gze, {"\n", "o\n", "s\n"}, TPasswordResult::prSkip, "old"},     // no "o" for a .gze file
        {member, {"\n", "o\n", "c\n"}, TPasswordResult::prCancel, "old"},  // nor for a member
        {enc, {"\n", "x\n", "\n", "again\n"}, TPasswordResult::prOK, "again"},  // unknown choice, then type again
        {enc, {"\x04"}, TPasswordResult::prCancel, "old"},                        // Ctrl-D
    };
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(NewTerminal());
        auto f = Make({}, nullptr, Tty());
        f->ShowFile("/b/a.enc");
        // Every prompt line ends in ": "; answer each in turn.
        Screen.clear();
        // Each Answer searches Screen from the start, so text left from the last case would match
        // the cue too early, and would also spoil the check for the "o" choice below.
        Answer(": ", c.Keys);
        TSecretBytes pwd("old");
        EXPECT_EQ(Ask(*f, "/b/a", pwd, c.Kind).Result, c.Result) << c.Keys[1];
        EXPECT_EQ(pwd.Bytes(), c.Password);
        User.join();
        // The Ctrl-D case has a single key and ends at the password prompt, before any choices are
        // shown.
        if (c.Keys.size() > 1) {
            EXPECT_EQ(Screen.find("o = OK without a password") != std::string::npos, c.Kind == enc) << Screen;
        }
    }
}

TEST_F(TtyTest, QuestionOnTheTerminal) {
    // Enter alone accepts, Ctrl-D refuses, and an unknown word makes the question appear once
    // more.
    const std::vector<std::pair<std::vector<std::string>, bool>> cases = {
        {{"\n"}, true}, {{"y\n"}, true}, {{"n\n"}, false}, {{"maybe\n", "no\n"}, false}, {{"\x04"}, false}};
    for (const auto& [keys, yes] : cases) {
        ASSERT_NO_FATAL_FAILURE(NewTerminal());
        auto f = Make({}, nullptr, Tty());
        Answer("[Y/n] ", keys);
        EXPECT_EQ(f->Confirm(Msg(qv::TMessageId::miCreateTarget, "Destination directory not found - create?")), yes)
            << keys[0];
        // The repeated question after "maybe" still leaves a single message, which holds the final
        // answer.
        ASSERT_EQ(f->Report().Messages().size(), 1u);
        EXPECT_EQ(f->Report().Messages()[0].Answer, yes ? 1 : 0);
        User.join();
    }
}

}  // namespace
