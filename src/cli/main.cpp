// qvrestore-cli: the restore engine driven from a terminal or a script.
#include <exception>
#include <iostream>

#include "cli/CliOptions.h"
#include "cli/FrontendSetup.h"
#include "cli/StopSignal.h"
#include "cli/TerminalFrontend.h"
#include "core/Translate.h"
#include "restore/RestoreJob.h"

int main(int argc, char** argv) {
    using namespace qv;
    TCliOptions options;
    const TParseOutcome parsed = ParseCommandLine(argc, argv, options, std::cout, std::cerr);
    if (!parsed.Run) return parsed.Exit;

    InitTranslations("");
    InstallStopSignals();
    TTerminalFrontend frontend(options, MakeFrontendIo(options));
    TRestoreJob job(frontend);
    frontend.SetStopHandler([&job] { job.Stop(); });
    try {
        job.Start();
    } catch (const std::exception& e) {
        // The run could not go on (an archive that cannot be read, for one).
        TMessage m;
        m.Text = e.what();
        frontend.Error(m, TBoxPlace::bpCentred);
    }
    const TRunOutcome& outcome = job.LastRun();
    TRunReport& report = frontend.Report();
    if (outcome.Stopped || outcome.Cancelled) report.SetCancelled();
    if (outcome.Declined) report.SetDeclined();
    if (outcome.Refused) report.SetRefused();
    report.SetFailed(outcome.Failed);
    frontend.Finish();
    return report.ExitStatus();
}
