#pragma once
// The restore engine's user on a terminal or in a script: options come from the command line,
// questions are answered by --yes or asked on the terminal, passwords come from a source or the
// terminal prompt, progress is a live line, and what the run reports is kept for the end.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cli/CliOptions.h"
#include "cli/LiveLine.h"
#include "cli/PasswordSource.h"
#include "cli/RunReport.h"
#include "cli/Terminal.h"
#include "restore/Frontend.h"

namespace qv {

struct TFrontendIo {
    int OutFd = 1;                             // summary, error list, JSON
    int ErrFd = 2;                             // progress, questions answered, messages
    bool LiveLine = false;                     // draw the live line on ErrFd (a terminal)
    std::unique_ptr<TTerminal> Tty;            // null: no terminal to ask on
    std::unique_ptr<TPasswordSource> Password; // null: the terminal prompt, or none without a terminal
};

class TTerminalFrontend final : public TRestoreFrontend {
public:
    TTerminalFrontend(const TCliOptions& options, TFrontendIo io);
    ~TTerminalFrontend() override;

    // Called (once) when a stop signal is seen: stops the job.
    void SetStopHandler(std::function<void()> stop) { FStopJob = std::move(stop); }
    TRunReport& Report() { return FReport; }
    // A failure of the program itself (the run could not go on): a message of its own.
    void ProgramError(const std::string& text);
    // Writes the summary and error list (or the JSON object) to the output; call after the run.
    // False when the output could not take all of it (a full disk, a closed pipe).
    bool Finish();
    // Looks for a stop signal and passes it on to the job.
    void CheckStop();

    // TRestoreFrontend
    TRestoreMode RestoreMode() override { return FOptions.Mode; }
    std::string TargetText() override { return FOptions.Target; }
    TOverwriteMode OverwriteMode() override { return FOptions.Overwrite; }
    bool OverwriteProtected() override { return FOptions.OverwriteProtected; }
    bool UnpackGzip() override { return FOptions.Unpack; }
    TCalendarDay ReferenceDate() override { return FOptions.Date; }
    std::string SetMask() override { return FOptions.SetMask; }
    std::string DriveMask() override { return FOptions.DriveMask; }
    std::string SelectedFolder() override;
    std::vector<std::string> SelectedFiles() override;
    int32_t DeltaTime() override { return FOptions.Tolerance; }
    bool DstIgnore() override { return FOptions.IgnoreDst; }

    void ShowFile(const std::string& path) override;
    void ShowProgress(int position) override;
    void ShowBytes(int64_t done, int64_t total) override;
    // Only the live line shows them.
    bool ShowsItemProgress() override { return FLive.Enabled(); }
    void ShowBusy(bool busy) override;
    void ShowStatus(bool shown) override;
    void ItemDone(const TItemRecord& item) override;

    bool Confirm(const TMessage& question) override;
    void Error(const TMessage& message, TBoxPlace place) override;
    TPasswordAnswer AskPassword(const TPasswordQuestion& question, TSecretBytes& password) override;
    void ShowSummary(const TRunSummary& summary) override;
    void Pump() override;

private:
    bool WriteErr(const std::string& text);
    bool WriteOut(const std::string& text);
    void Redraw(bool force);
    TPasswordResult PromptOnTerminal(const TPasswordQuestion& question, TSecretBytes& password);
    // A list or a plan: every item is a line of the output.
    bool NamesItems() const { return FOptions.Kind == TRunKind::rkList || FOptions.Kind == TRunKind::rkPlan; }

    TCliOptions FOptions;
    TFrontendIo FIo;
    TPasswordPolicy FPolicy;
    TLiveLine FLive;
    TRunReport FReport;
    std::function<void()> FStopJob;
    bool FStopForwarded = false;
    bool FOutputFailed = false;  // a line written as an item ended did not get through

    // What the live line shows.
    std::string FFile;         // made terminal-safe
    uint64_t FItemsDone = 0;   // records since the scan ended
    bool FBusy = false;
    bool FStatusShown = false;
    int FPercent = 0;          // as the window's bar has it
    int64_t FBytesDone = 0;    // of the items that ended restored
    int64_t FItemBytes = 0;    // of the item being restored
    int64_t FItemTotal = -1;
    std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
};

}  // namespace qv
