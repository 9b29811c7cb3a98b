#include "support/TestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace qvtest {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/qvtest-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    FPath = buf.data();
}

TempDir::~TempDir() {
    // Make everything writable first so read-only test files and folders go too.
    Run("chmod -R u+rwX " + Quote(FPath) + " 2>/dev/null; rm -rf " + Quote(FPath));
}

int64_t WriteTime(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return -1;
    return st.st_mtime;
}

void SetWriteTime(const std::string& path, int64_t seconds) {
    struct timespec ts[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW);
}

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

TFifoWriter::TFifoWriter(const std::string& path, std::string text) : FPath(path) {
    if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed: " + path);
    FThread = std::thread([path, text = std::move(text)] {
        // A reader that only looks and closes again (as a refused open does) leaves the write
        // without a reader: that must end in EPIPE on this thread, not in a SIGPIPE that kills
        // the test program.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);  // waits for a reader
        if (fd < 0) return;
        if (write(fd, text.data(), text.size()) < 0) {
            // The signal the write raised stays pending on this thread; take it.
            const struct timespec now = {0, 0};
            sigtimedwait(&pipeSignal, nullptr, &now);
        }
        close(fd);
    });
}

TFifoWriter::~TFifoWriter() {
    // A reader of our own lets a writer still waiting in its open go on.
    const int fd = open(FPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    FThread.join();
    if (fd >= 0) close(fd);
}

int Run(const std::string& commandLine, std::string* output) {
    std::string cmd = commandLine;
    if (!output) cmd += " >/dev/null 2>&1";
    else cmd += " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        if (output) output->append(buf, n);
    int status = pclose(p);
    if (status == -1) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveTool(const std::string& name) {
    return Run("command -v " + Quote(name)) == 0;
}

bool ChildSeesVariable(const std::string& name) { return Run("printenv " + Quote(name)) == 0; }

bool RunningAsRoot() { return geteuid() == 0; }

void SetEnv(const std::string& name, const std::string& value) { ::setenv(name.c_str(), value.c_str(), 1); }

void UnsetEnv(const std::string& name) { ::unsetenv(name.c_str()); }

std::string NativeName(const std::string& name) { return name; }

}  // namespace qvtest
