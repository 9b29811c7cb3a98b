/*
 * Fills a TFrontendIo from the process's descriptors, its terminal and the options, settling the
 * password source before the run.
 */
#include "cli/FrontendSetup.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace qv {

TFrontendIo MakeFrontendIo(const TCliOptions& options) {
    TFrontendIo io;
    io.OutFd = STDOUT_FILENO;
    io.ErrFd = STDERR_FILENO;
    // A terminal that cannot move the cursor back gets no live line.
    const char* term = std::getenv("TERM");
    io.LiveLine = IsTerminal(STDERR_FILENO) && !(term != nullptr && std::string_view(term) == "dumb");
    io.Tty = TTerminal::Open();
    TSecretBytes fromEnv;
    // Done even when an option names another source, so that the variable is gone from the
    // environment and a password command started later does not inherit it.
    const bool haveEnv = TakePasswordFromEnvironment(fromEnv);
    if (!options.PasswordFile.empty())
        io.Password = MakeFilePasswordSource(options.PasswordFile);
    else if (!options.PasswordCommand.empty())
        io.Password = MakeCommandPasswordSource(options.PasswordCommand);
    else if (haveEnv)
        io.Password = MakeFixedPasswordSource(std::move(fromEnv), kPasswordEnvVar);
    return io;
}

}  // namespace qv
