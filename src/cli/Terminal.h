#pragma once
// The controlling terminal (/dev/tty; on Windows the console, CONIN$ and CONOUT$), where questions
// and the password prompt are asked, whatever standard input and output are connected to.
#include <memory>
#include <string_view>

#include "restore/SecretBytes.h"

namespace qv {

enum class TTermRead { trLine, trEnd, trStopped, trFailed };

class TTerminal {
public:
    // nullptr when the process has no controlling terminal (cron, CI, setsid).
    static std::unique_ptr<TTerminal> Open();
    ~TTerminal();
    TTerminal(const TTerminal&) = delete;
    TTerminal& operator=(const TTerminal&) = delete;

    void Write(std::string_view text);
    // Shows `prompt`, then reads one line without its line end. With `secret` the typed characters
    // are not echoed (the line end is); echo is off before the prompt shows, so nothing typed at the
    // prompt is ever echoed. trEnd: Ctrl-D on an empty line; trStopped: a stop signal came.
    TTermRead ReadLine(TSecretBytes& line, bool secret, std::string_view prompt = {});

    // The terminal's descriptor; on Windows that of the console's input, with its output's beside.
    explicit TTerminal(int fd, int outFd = -1) : FFd(fd), FOutFd(outFd < 0 ? fd : outFd) {}

private:
    int FFd;
    int FOutFd;
};

// Writes all of `text` to `fd`, retrying after signals. False when the descriptor failed (a full
// disk, a closed terminal or pipe); the caller decides what that means (a restore goes on).
bool WriteFully(int fd, std::string_view text);
// True when the descriptor is a terminal. On Windows a console, which is then set to take the
// cursor controls of the live line (false where it cannot).
bool IsTerminal(int fd);
// Columns of the terminal on `fd`; 80 when unknown.
int TerminalColumns(int fd);

// Makes the process's console take UTF-8 text for the rest of the run (Windows; given back at exit).
// Nothing to do on POSIX systems.
void PrepareConsole();

}  // namespace qv
