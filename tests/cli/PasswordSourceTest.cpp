/*
 * Tests where an unattended password comes from and how often it is offered. Sources for a file, a
 * command and a fixed value share a Fetch that fills a TSecretBytes or gives a reason; the
 * environment variable is taken by a function of its own. A TPasswordPolicy sits on top of one
 * source, or none, and answers for each file whether to use the password or skip. The command
 * tests carry an sh and a cmd variant, and Shell picks the one for the platform.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/TestSupport.h"
#include "cli/PasswordSource.h"

namespace {

using qv::TPasswordPolicy;
using qv::TPasswordResult;
using qv::TSecretBytes;

// A command line in the system's shell: sh, or cmd on Windows.
std::string Shell([[maybe_unused]] const std::string& sh, [[maybe_unused]] const std::string& cmd) {
#ifdef _WIN32
    return cmd;
#else
    return sh;
#endif
}

TEST(FirstLine, TakesTheFirstLineWithoutItsEnd) {
    // What goes is the line end, LF or CR LF. A CR inside the line, a tab and spaces belong to the
    // password, and a leading newline gives an empty one.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"secret\n", "secret"}, {"secret", "secret"},     {"secret\r\n", "secret"}, {"a b\nsecond\n", "a b"},
        {"\nsecond", ""},       {"", ""},                 {"tab\t\n", "tab\t"},     {"cr\rinside\n", "cr\rinside"},
        {" spaced \n", " spaced "}};
    for (const auto& [in, want] : cases) EXPECT_EQ(qv::FirstLine(in), want) << in;
}

TEST(PasswordFile, FirstLineOfTheFile) {
    qvtest::TempDir dir;
    // Input longer than 64 KiB is cut, not refused: 70000 characters give the first 65536.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"pässwort\nignored\n", "pässwort"}, {"windows\r\n", "windows"}, {"no newline", "no newline"},
        {std::string(70000, 'x'), std::string(65536, 'x')}};
    for (const auto& [content, want] : cases) {
        qvtest::WriteText(dir / "pw", content);
        // Each case needs a new source, because a source keeps what it fetched first.
        auto src = qv::MakeFilePasswordSource(dir / "pw");
        TSecretBytes pwd;
        std::string why;
        ASSERT_TRUE(src->Fetch(pwd, why)) << why;
        EXPECT_EQ(pwd.Bytes(), want);
        // The second fetch gives the same without reading again.
        qvtest::WriteText(dir / "pw", "changed\n");
        TSecretBytes again;
        ASSERT_TRUE(src->Fetch(again, why));
        EXPECT_EQ(again.Bytes(), want);
    }
}

TEST(PasswordFile, EmptyOrMissingGivesNoPassword) {
    qvtest::TempDir dir;
    qvtest::WriteText(dir / "empty", "");
    qvtest::WriteText(dir / "blankline", "\nsecond\n");
    // A blank first line counts as empty; the second line is not tried instead.
    for (const char* name : {"empty", "blankline", "missing"}) {
        auto src = qv::MakeFilePasswordSource(dir / name);
        TSecretBytes pwd;
        std::string why;
        EXPECT_FALSE(src->Fetch(pwd, why)) << name;
        EXPECT_TRUE(pwd.Empty()) << name;
        EXPECT_NE(why.find("--password-file"), std::string::npos) << why;
    }
}

TEST(PasswordCommand, FirstLineOfItsOutput) {
    // No space stands before the first & in the cmd variant, as cmd's echo would print it as part
    // of the password. The noise goes to stderr, which must not be mixed in.
    auto src = qv::MakeCommandPasswordSource(Shell("printf 'from command\\nsecond line\\n'; echo noise >&2",
                                                   "echo from command& echo second line& echo noise>&2"));
    TSecretBytes pwd;
    std::string why;
    ASSERT_TRUE(src->Fetch(pwd, why)) << why;
    EXPECT_EQ(pwd.Bytes(), "from command");
}

TEST(PasswordCommand, RunsOnceAndNotAgain) {
    qvtest::TempDir dir;
    const std::string counter = dir / "count";
    // Each run appends a line to the counter, so one line after two fetches shows that the command
    // ran once.
    auto src = qv::MakeCommandPasswordSource(Shell("echo run >> " + qvtest::Quote(counter) + "; echo pw",
                                                   "echo run>>\"" + counter + "\"& echo pw"));
    TSecretBytes pwd;
    std::string why;
    ASSERT_TRUE(src->Fetch(pwd, why)) << why;
    ASSERT_TRUE(src->Fetch(pwd, why));
    EXPECT_EQ(qvtest::ReadText(counter), Shell("run\n", "run\r\n"));  // cmd's echo ends its line with CR LF
}

TEST(PasswordCommand, FailureGivesNoPassword) {
    // The first command prints a usable password, yet its exit status 3 rejects it; the third
    // succeeds without output, which fails as an empty password. 127 and 9009 are what sh and cmd
    // give for a command that is not found.
    std::vector<std::pair<std::string, std::string>> cases = {
        {Shell("echo pw; exit 3", "echo pw& exit 3"), "exit status 3"},
        {Shell("exec /no/such/program", "no-such-program-of-qvrestore"), Shell("exit status 127", "exit status 9009")},
        {Shell("true", "rem"), "empty password"},
    };
#ifndef _WIN32
    cases.push_back({"kill -TERM $$", "signal 15"});  // Windows has no signals
#endif
    for (const auto& [cmd, reason] : cases) {
        auto src = qv::MakeCommandPasswordSource(cmd);
        TSecretBytes pwd;
        std::string why;
        EXPECT_FALSE(src->Fetch(pwd, why)) << cmd;
        EXPECT_TRUE(pwd.Empty()) << cmd;
        EXPECT_NE(why.find(reason), std::string::npos) << cmd << ": " << why;
    }
}

TEST(PasswordCommand, LongOutputIsDrainedSoTheCommandEnds) {
    // A writer that would block on a full pipe if nobody read the rest.
    auto src = qv::MakeCommandPasswordSource(
        Shell("echo pw; head -c 1000000 /dev/zero",
              "echo pw& for /l %i in (1,1,4000) do @echo 0000000000000000000000000000000000000000000000000000"));
    TSecretBytes pwd;
    std::string why;
    ASSERT_TRUE(src->Fetch(pwd, why)) << why;
    EXPECT_EQ(pwd.Bytes(), "pw");
}

TEST(PasswordEnvironment, TakenOutOfTheEnvironment) {
    qvtest::SetEnv(qv::kPasswordEnvVar, "env secret");
    TSecretBytes pwd;
    ASSERT_TRUE(qv::TakePasswordFromEnvironment(pwd));
    EXPECT_EQ(pwd.Bytes(), "env secret");
    EXPECT_EQ(getenv(qv::kPasswordEnvVar), nullptr);
    // Commands started later do not see it.
    EXPECT_FALSE(qvtest::ChildSeesVariable(qv::kPasswordEnvVar));
    // The first call removed the variable, so a second one finds nothing.
    EXPECT_FALSE(qv::TakePasswordFromEnvironment(pwd));
}

// The rule for passwords nobody types: one try per file, never a loop.
TEST(PasswordPolicy, OneTryPerFile) {
    auto src = qv::MakeFixedPasswordSource(TSecretBytes("pw"), "QVRESTORE_PASSWORD");
    // The policy gets a bare pointer; src keeps ownership and must outlive it.
    TPasswordPolicy policy(src.get());
    TSecretBytes pwd;
    // Offered; asked again because it did not open the file: that file fails.
    auto a = policy.Answer(false, pwd);
    EXPECT_EQ(a.Result, TPasswordResult::prOK);
    EXPECT_EQ(pwd.Bytes(), "pw");
    pwd.Clear();
    // Here true says that the password just given did not open the file. Since pwd was cleared
    // first, finding it empty shows that Answer did not fill it again.
    a = policy.Answer(true, pwd);
    EXPECT_EQ(a.Result, TPasswordResult::prSkip);
    EXPECT_EQ(a.Failure, TPasswordPolicy::TFailure::pfWrongPassword);
    EXPECT_TRUE(pwd.Empty());
    // The next file gets its own try (a backup may hold files of more than one password).
    a = policy.Answer(false, pwd);
    EXPECT_EQ(a.Result, TPasswordResult::prOK);
    EXPECT_EQ(pwd.Bytes(), "pw");
}

TEST(PasswordPolicy, NoSourceGivesAnErrorPerFile) {
    TPasswordPolicy policy(nullptr);
    TSecretBytes pwd;
    for (int file = 1; file <= 3; ++file) {
        auto a = policy.Answer(false, pwd);
        EXPECT_EQ(a.Result, TPasswordResult::prSkip);
        EXPECT_EQ(a.Failure, TPasswordPolicy::TFailure::pfNoPassword);
        EXPECT_TRUE(a.Notice.empty());
        EXPECT_TRUE(pwd.Empty());
    }
}

TEST(PasswordPolicy, AFailingSourceIsToldOnce) {
    qvtest::TempDir dir;
    auto src = qv::MakeFilePasswordSource(dir / "missing");
    TPasswordPolicy policy(src.get());
    TSecretBytes pwd;
    auto a = policy.Answer(false, pwd);
    EXPECT_EQ(a.Failure, TPasswordPolicy::TFailure::pfNoPassword);
    EXPECT_NE(a.Notice.find("cannot open"), std::string::npos) << a.Notice;
    // The failure is still reported for the second file; what is left out is the notice with its
    // reason.
    a = policy.Answer(false, pwd);
    EXPECT_EQ(a.Failure, TPasswordPolicy::TFailure::pfNoPassword);
    EXPECT_TRUE(a.Notice.empty());
}

}  // namespace
