/*
 * Reads passwords on POSIX systems from a file, from the output of a shell command and from the
 * environment. ReadOf wraps a descriptor as a reader, and ReadFirstLine drains it for both the
 * file and the command's pipe. A command goes through a fixed order: pipe, spawn, closing of the
 * write end, reading to the end, then waiting for the exit status that decides whether the
 * password counts.
 */
#include "cli/PasswordSource.h"
#include "cli/PasswordSourcePlatform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/CliTexts.h"
#include "core/SystemError.h"
#include "core/Translate.h"

extern char** environ;

namespace qv {

namespace {

// One read of `fd`, again when a signal broke it off.
TReadChunk ReadOf(int fd) {
    return [fd](char* buffer, size_t size, size_t& n) {
        for (;;) {
            const ssize_t got = ::read(fd, buffer, size);
            if (got >= 0) {
                n = static_cast<size_t>(got);
                return 0;
            }
            if (errno != EINTR) return errno;
        }
    };
}

}  // namespace

int ReadFileFirstLine(const std::string& path, TSecretBytes& out, bool& opened) {
    // O_CLOEXEC keeps this descriptor out of programs started while it is open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    opened = fd >= 0;
    if (!opened) return errno;
    const int err = ReadFirstLine(ReadOf(fd), out);
    ::close(fd);
    return err;
}

bool RunPasswordCommand(const std::string& command, TSecretBytes& password, std::string& why) {
    int fds[2];
    // Both ends close on exec, so the command does not hold the pipe's read end. The copy that
    // adddup2 makes as its standard output stays open, because dup2 does not carry the flag over.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        why = FormatText(Translate(clitexts::kPasswordCommandError), SystemErrorText(errno));
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // The command runs with the default signal handling, not with our stop handlers.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Exec resets handlers by itself, but an ignored signal would stay ignored in the command;
    // this set puts these three back to their default either way.
    sigset_t dfl;
    sigemptyset(&dfl);
    sigaddset(&dfl, SIGINT);
    sigaddset(&dfl, SIGTERM);
    sigaddset(&dfl, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &dfl);
    // Without this flag the set above has no effect.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, "/bin/sh", &actions, &attr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(fds[1]);
    // posix_spawn returns its error number instead of setting errno, so `rc` is what gets worded.
    if (rc != 0) {
        ::close(fds[0]);
        why = FormatText(Translate(clitexts::kPasswordCommandNoShell), SystemErrorText(rc));
        return false;
    }
    // The read ends only when every copy of the write end is closed, which is why ours is closed
    // first. Reading comes before waiting, since a command blocked on a full pipe would never
    // exit.
    const int err = ReadFirstLine(ReadOf(fds[0]), password);
    ::close(fds[0]);
    int status = 0;
    // Waits again when a signal interrupts, so the child is reaped and `status` is filled in.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The exit status outweighs the output: "echo x; exit 3" yields a line, but the password is
    // cleared and the message names 3.
    if (err != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        password.Clear();
        if (WIFEXITED(status))
            why = FormatText(Translate(clitexts::kPasswordCommandExit), WEXITSTATUS(status));
        else if (WIFSIGNALED(status))
            why = FormatText(Translate(clitexts::kPasswordCommandSignal), WTERMSIG(status));
        else
            why = FormatText(Translate(clitexts::kPasswordCommandError), SystemErrorText(err));
        return false;
    }
    return true;
}

bool TakePasswordFromEnvironment(TSecretBytes& password) {
    char* value = std::getenv(kPasswordEnvVar);
    if (value == nullptr) return false;
    password.Assign(value);
    // getenv points into the environment itself, so the value must be taken before this wipe, and
    // the wipe must come before the variable is removed.
    WipeBytes(value, std::strlen(value));
    ::unsetenv(kPasswordEnvVar);
    return true;
}

}  // namespace qv
