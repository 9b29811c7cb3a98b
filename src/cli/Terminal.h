#pragma once
// The controlling terminal (/dev/tty), where questions and the password prompt are asked, whatever
// standard input and output are connected to.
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

    explicit TTerminal(int fd) : FFd(fd) {}

private:
    int FFd;
};

// Writes all of `text` to `fd`, retrying after signals. False when the descriptor failed (a full
// disk, a closed terminal or pipe); the caller decides what that means (a restore goes on).
bool WriteFully(int fd, std::string_view text);
// True when the descriptor is a terminal.
bool IsTerminal(int fd);
// Columns of the terminal on `fd`; 80 when unknown.
int TerminalColumns(int fd);

}  // namespace qv
