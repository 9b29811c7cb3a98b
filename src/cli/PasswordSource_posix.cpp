#include "cli/PasswordSource.h"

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

// More than any password line; the rest of a longer output is read and dropped.
constexpr size_t kMaxRead = 64 * 1024;

// Reads up to kMaxRead bytes of the first line from `fd` into `out`, then drains the rest.
// Returns 0 or errno.
int ReadFirstLine(int fd, TSecretBytes& out) {
    std::string buffer;
    buffer.reserve(kMaxRead);
    char chunk[4096];
    int err = 0;
    bool lineDone = false;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            break;
        }
        if (n == 0) break;
        if (!lineDone) {
            const size_t room = kMaxRead - buffer.size();
            buffer.append(chunk, std::min(room, static_cast<size_t>(n)));
            lineDone = buffer.find('\n') != std::string::npos || buffer.size() == kMaxRead;
        }
    }
    WipeBytes(chunk, sizeof chunk);
    if (err == 0) out.Assign(FirstLine(buffer));
    WipeBytes(buffer.data(), buffer.capacity());
    return err;
}

class TFilePasswordSource final : public TPasswordSource {
public:
    explicit TFilePasswordSource(std::string path) : FPath(std::move(path)) {}
    std::string Name() const override { return "--password-file"; }

protected:
    bool Load(TSecretBytes& password, std::string& why) override {
        const int fd = ::open(FPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            why = FormatText(Translate(clitexts::kPasswordFileUnopened), FPath, SystemErrorText(errno));
            return false;
        }
        const int err = ReadFirstLine(fd, password);
        ::close(fd);
        if (err != 0) {
            why = FormatText(Translate(clitexts::kPasswordFileUnread), FPath, SystemErrorText(err));
            return false;
        }
        return true;
    }

private:
    std::string FPath;
};

class TCommandPasswordSource final : public TPasswordSource {
public:
    explicit TCommandPasswordSource(std::string command) : FCommand(std::move(command)) {}
    std::string Name() const override { return "--password-command"; }

protected:
    bool Load(TSecretBytes& password, std::string& why) override {
        int fds[2];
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
        sigset_t dfl;
        sigemptyset(&dfl);
        sigaddset(&dfl, SIGINT);
        sigaddset(&dfl, SIGTERM);
        sigaddset(&dfl, SIGPIPE);
        posix_spawnattr_setsigdefault(&attr, &dfl);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
        const char* argv[] = {"/bin/sh", "-c", FCommand.c_str(), nullptr};
        pid_t pid = -1;
        const int rc = ::posix_spawn(&pid, "/bin/sh", &actions, &attr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        ::close(fds[1]);
        if (rc != 0) {
            ::close(fds[0]);
            why = FormatText(Translate(clitexts::kPasswordCommandNoShell), SystemErrorText(rc));
            return false;
        }
        const int err = ReadFirstLine(fds[0], password);
        ::close(fds[0]);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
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

private:
    std::string FCommand;
};

}  // namespace

std::unique_ptr<TPasswordSource> MakeFilePasswordSource(const std::string& path) {
    return std::make_unique<TFilePasswordSource>(path);
}

std::unique_ptr<TPasswordSource> MakeCommandPasswordSource(const std::string& command) {
    return std::make_unique<TCommandPasswordSource>(command);
}

bool TakePasswordFromEnvironment(TSecretBytes& password) {
    char* value = std::getenv(kPasswordEnvVar);
    if (value == nullptr) return false;
    password.Assign(value);
    WipeBytes(value, std::strlen(value));
    ::unsetenv(kPasswordEnvVar);
    return true;
}

}  // namespace qv
