/*
 * Runs the command line program as a child process and collects its output and exit status for the
 * tests. One route gives the child two pipes and no terminal, so standard output and standard
 * error stay apart; the other gives it a pseudo-terminal and types answers when expected prompts
 * appear. Both set the environment after the fork, leaving the test's own untouched, and read to
 * the end of the output before reaping the child.
 */
#include "CliProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace clitest {

namespace {

// The caller's entries come last, so they can override the language set here.
void ApplyEnv(const TEnv& env) {
    // The tests read the English texts, whatever language the machine is set to.
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("LANGUAGE", "en", 1);
    for (const auto& [k, v] : env) {
        if (v == kUnset)
            ::unsetenv(k.c_str());
        else
            ::setenv(k.c_str(), v.c_str(), 1);
    }
}

// The pointers borrow from args and prog, which stay alive until execv replaces the process. If it
// fails, _exit leaves without running the exit handlers inherited from the test.
[[noreturn]] void Exec(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string prog = CliPath();
    argv.push_back(prog.data());
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(prog.c_str(), argv.data());
    ::_exit(127);
}

// A signal is reported the shell's way: SIGKILL, 9, gives 137.
int Decode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

int WaitPid(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return Decode(status);
}

// Reads whatever is ready on the descriptors; closes and marks -1 those at their end.
void Drain(int& fd, std::string& into) {
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
        into.append(buf, static_cast<size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        ::close(fd);
        fd = -1;
    }
}

}  // namespace

std::string CliPath() { return QV_CLI_PATH; }
std::string MkBackupPath() { return QV_MKBACKUP_PATH; }

TRunningCli::TRunningCli(const std::vector<std::string>& args, const TEnv& env, int uid) {
    // Close-on-exec drops the original pipe ends in the program; the dup2 copies at 1 and 2 stay
    // open.
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    FPid = ::fork();
    if (FPid < 0) throw std::runtime_error("fork");
    if (FPid == 0) {
        ::setsid();  // no controlling terminal: /dev/tty cannot be opened
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ApplyEnv(env);
        // Groups go first: once the user ID is given up, the process may no longer change them.
        if (uid >= 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0))
            ::_exit(126);
        Exec(args);
    }
    ::close(out[1]);
    ::close(err[1]);
    // Only the read ends remain here; an open write end would keep the pipes from ever reporting
    // their end.
    FOut = out[0];
    FErr = err[0];
}

TRunningCli::~TRunningCli() {
    if (FPid > 0) {
        ::kill(FPid, SIGKILL);
        WaitPid(FPid);
    }
    if (FOut >= 0) ::close(FOut);
    if (FErr >= 0) ::close(FErr);
}

// Searches everything received so far, and drains standard output too, so the child cannot block
// on a full pipe. False means standard error ended first.
bool TRunningCli::WaitForErr(const std::string& text) {
    while (FResult.Err.find(text) == std::string::npos) {
        if (FErr < 0) return false;
        struct pollfd fds[2] = {{FErr, POLLIN, 0}, {FOut, POLLIN, 0}};
        if (::poll(fds, FOut >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) return false;
        if (fds[0].revents) Drain(FErr, FResult.Err);
        if (FOut >= 0 && fds[1].revents) Drain(FOut, FResult.Out);
    }
    return true;
}

void TRunningCli::Signal(int sig) { ::kill(FPid, sig); }

// Reaping before reading could deadlock with a child stuck on a full pipe. poll ignores a
// descriptor of -1.
TResult TRunningCli::Finish() {
    while (FOut >= 0 || FErr >= 0) {
        struct pollfd fds[2] = {{FOut, POLLIN, 0}, {FErr, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
        if (FOut >= 0 && fds[0].revents) Drain(FOut, FResult.Out);
        if (FErr >= 0 && fds[1].revents) Drain(FErr, FResult.Err);
    }
    FResult.Status = WaitPid(FPid);
    // Keeps the destructor from killing or reaping this pid again.
    FPid = -1;
    return FResult;
}

TResult RunCli(const std::vector<std::string>& args, const TEnv& env, int uid) {
    TRunningCli child(args, env, uid);
    return child.Finish();
}

int UnprivilegedUid() { return ::geteuid() == 0 ? 65534 : -1; }

TResult RunCliOnTerminal(const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& cueAndAnswer, const TEnv& env) {
    int master = -1;
    struct winsize ws {};
    ws.ws_col = 100;
    ws.ws_row = 30;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) throw std::runtime_error("forkpty");
    if (pid == 0) {
        ApplyEnv(env);
        Exec(args);
    }
    TResult r;
    size_t next = 0, seen = 0;
    for (;;) {
        char buf[4096];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // EIO once the child has closed the terminal
        r.Out.append(buf, static_cast<size_t>(n));
        while (next < cueAndAnswer.size()) {
            const size_t p = r.Out.find(cueAndAnswer[next].first, seen);
            if (p == std::string::npos) break;
            // The next search starts behind this cue, so a repeated prompt needs a new occurrence:
            // a match at 40 of length 10 gives 50.
            seen = p + cueAndAnswer[next].first.size();
            const std::string& a = cueAndAnswer[next++].second;
            if (::write(master, a.data(), a.size()) < 0) break;
        }
    }
    ::close(master);
    r.Status = WaitPid(pid);
    return r;
}

}  // namespace clitest
