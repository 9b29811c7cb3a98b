// qvrestore-cli: the restore engine driven from a terminal or a script.
#include <exception>
#include <iostream>

#include "cli/Arguments.h"
#include "cli/CliLanguage.h"
#include "cli/CliOptions.h"
#include "cli/FrontendSetup.h"
#include "cli/SearchCommand.h"
#include "cli/StopSignal.h"
#include "cli/Terminal.h"
#include "cli/TerminalFrontend.h"
#include "restore/RestoreJob.h"

int main(int argc, char** argv) {
    using namespace qv;
    PrepareConsole();
    const TArguments args(argc, argv);
    // --lang or the locale; before the parser, so that the help and the usage errors are translated too.
    SelectCliLanguage(args.Count(), args.Values());
    TCliOptions options;
    const TParseOutcome parsed = ParseCommandLine(args.Count(), args.Values(), options, std::cout, std::cerr);
    if (!parsed.Run) return parsed.Exit;

    InstallStopSignals();
    IgnoreBrokenPipe();
    if (options.Command != TCliCommand::ccRun) return RunSearchCommand(options, 1, 2);
    TTerminalFrontend frontend(options, MakeFrontendIo(options));
    TRestoreJob job(frontend);
    frontend.SetStopHandler([&job] { job.Stop(); });
    try {
        job.Start(options.Kind);
    } catch (const std::exception& e) {
        // The run could not go on (no memory, for one).
        frontend.ProgramError(e.what());
    }
    const TRunOutcome& outcome = job.LastRun();
    TRunReport& report = frontend.Report();
    if (outcome.Stopped || outcome.Cancelled) report.SetCancelled();
    if (outcome.Declined) report.SetDeclined();
    if (outcome.Refused) report.SetRefused();
    // A result that could not be written is not a success, whatever the run did.
    const bool written = frontend.Finish();
    const int status = report.ExitStatus();
    return !written && status == esOk ? esErrors : status;
}
