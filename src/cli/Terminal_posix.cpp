/*
 * Talks to the user through the controlling terminal and holds the POSIX side of descriptor
 * output. A read shows the prompt, then takes one byte at a time while also waiting for a stop
 * request, and hands over the line only when its end was typed. For secrets, echo is off from
 * before the prompt until the read returns.
 */
#include "cli/Terminal.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "cli/StopSignal.h"

namespace qv {

namespace {

// The longest line kept; the rest of a longer line is read and dropped.
constexpr size_t kMaxLine = 4096;

// Echo off for the lifetime of the object (the line end is still echoed).
class TEchoOff {
public:
    TEchoOff(int fd, bool active) : FFd(fd) {
        if (!active || ::tcgetattr(fd, &FSaved) != 0) return;
        struct termios t = FSaved;
        t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // ECHONL takes effect only in canonical mode, hence ICANON with it.
        t.c_lflag |= ECHONL | ICANON;
        FActive = ::tcsetattr(fd, TCSANOW, &t) == 0;
    }
    ~TEchoOff() {
        // Restores only what was really changed; if the settings could not be read or set, the
        // terminal is left alone.
        if (FActive) ::tcsetattr(FFd, TCSANOW, &FSaved);
    }
    TEchoOff(const TEchoOff&) = delete;
    TEchoOff& operator=(const TEchoOff&) = delete;

private:
    int FFd;
    struct termios FSaved {};
    bool FActive = false;
};

}  // namespace

std::unique_ptr<TTerminal> TTerminal::Open() {
    // /dev/tty reaches the user even when the standard streams are redirected. O_CLOEXEC keeps the
    // descriptor out of programs started by exec.
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    return std::make_unique<TTerminal>(fd);
}

TTerminal::~TTerminal() {
    ::close(FFd);
    // One descriptor may serve both directions; closing it twice could hit an unrelated file that
    // has since got the same number.
    if (FOutFd != FFd) ::close(FOutFd);
}

// A write may take only part: if 4 of 10 bytes go out, the loop continues with the other 6. A
// result of 0 counts as failure, which keeps the loop from spinning.
bool WriteFully(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void TTerminal::Write(std::string_view text) { WriteFully(FOutFd, text); }

TTermRead TTerminal::ReadLine(TSecretBytes& line, bool secret, std::string_view prompt) {
    TEchoOff echo(FFd, secret);
    Write(prompt);
    // Built in a buffer that never reallocates, so no copy of a password is left behind.
    std::string buffer;
    buffer.reserve(kMaxLine);
    TTermRead result = TTermRead::trFailed;
    for (;;) {
        if (StopRequested()) {
            result = TTermRead::trStopped;
            break;
        }
        // Without a wake descriptor only the terminal is polled; a signal then interrupts the wait
        // with EINTR, and the loop returns to the stop check at its top.
        struct pollfd fds[2] = {{FFd, POLLIN, 0}, {StopWakeFd(), POLLIN, 0}};
        const int ready = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].fd >= 0 && (fds[1].revents & POLLIN)) {
            result = TTermRead::trStopped;
            break;
        }
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char c;
        const ssize_t n = ::read(FFd, &c, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) break;
        if (n == 0) {
            // Ctrl-D: the end when nothing was typed, otherwise it only hands over what was typed.
            if (buffer.empty()) {
                result = TTermRead::trEnd;
                if (secret) Write("\n");
                break;
            }
            continue;
        }
        if (c == '\n' || c == '\r') {
            result = TTermRead::trLine;
            break;
        }
        if (buffer.size() < kMaxLine) buffer.push_back(c);
        c = 0;
    }
    // With any other result the caller's line is left untouched.
    if (result == TTermRead::trLine) line.Assign(buffer);
    // Reached from every exit of the loop, so a half-typed password is wiped after a stop or an
    // error too.
    WipeBytes(buffer.data(), buffer.capacity());
    if (result == TTermRead::trStopped) Write("\n");
    return result;
}

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

int TerminalColumns(int fd) {
    struct winsize ws {};
    // Falls back to 80 when fd is no terminal or reports a width of 0.
    if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    return 80;
}

void PrepareConsole() {}

}  // namespace qv
