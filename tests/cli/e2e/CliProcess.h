#pragma once
// Runs the real qvrestore-cli as a child process: without a controlling terminal (as under cron or
// CI), or on a pseudo-terminal; output captured, signals sent on cue.
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace clitest {

struct TResult {
    int Status = -1;   // exit status, or 128 + signal
    std::string Out;   // standard output
    std::string Err;   // standard error
};

// Environment changes for the child: a value sets the variable, std::nullopt-like "\x01" removes it.
using TEnv = std::map<std::string, std::string>;
inline const std::string kUnset = "\x01";

// Runs the program with `args` (argv[1..]) in a new session without a terminal; stdin is /dev/null.
// With `uid` >= 0 (root only) it runs as that user and group, without the rights of root.
TResult RunCli(const std::vector<std::string>& args, const TEnv& env = {}, int uid = -1);

// The user a test runs the program as to meet permission checks: nobody when the tests run as
// root (root reads every folder), else the user itself (-1).
int UnprivilegedUid();

// A child whose standard error is watched while it runs.
class TRunningCli {
public:
    TRunningCli(const std::vector<std::string>& args, const TEnv& env = {}, int uid = -1);
    ~TRunningCli();
    // Reads standard error until `text` has appeared; false when the child ended first.
    bool WaitForErr(const std::string& text);
    void Signal(int sig);
    // Reads the rest and waits for the end.
    TResult Finish();

private:
    pid_t FPid = -1;
    int FOut = -1, FErr = -1;
    TResult FResult;
};

// Runs the program on a pseudo-terminal (its controlling terminal, and stdin/stdout/stderr), typing
// each answer once the cue before it has appeared on the screen. Returns everything the screen got.
TResult RunCliOnTerminal(const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& cueAndAnswer, const TEnv& env = {});

// The binaries under test.
std::string CliPath();
std::string MkBackupPath();

}  // namespace clitest
