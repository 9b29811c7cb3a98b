#include "cli/FrontendSetup.h"

#include <unistd.h>

namespace qv {

TFrontendIo MakeFrontendIo(const TCliOptions& options) {
    TFrontendIo io;
    io.OutFd = STDOUT_FILENO;
    io.ErrFd = STDERR_FILENO;
    io.LiveLine = IsTerminal(STDERR_FILENO);
    io.Tty = TTerminal::Open();
    TSecretBytes fromEnv;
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
