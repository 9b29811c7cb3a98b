#include "cli/TerminalFrontend.h"

#include <algorithm>

#include "cli/CliTexts.h"
#include "cli/ListText.h"
#include "cli/StopSignal.h"
#include "cli/TerminalText.h"
#include "core/Translate.h"
#include "restore/RestoreTexts.h"

namespace qv {

namespace {

// A question or an error box in the command line's words: the window's text, with the names it
// holds made terminal-safe (`forTerminal`) or left exact (for JSON).
std::string MessageText(const TMessage& m, bool forTerminal) {
    switch (m.Id) {
        case TMessageId::miTargetInsideSource:
            return FormatText(Translate(texts::kTargetInsideSource), forTerminal ? TerminalSafe(m.Path) : m.Path);
        default:
            return m.Text;
    }
}

// The window's line breaks ("\r\n") as plain ones, for JSON.
std::string PlainLineBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

// The last line of a message without its line end, so an answer can follow on it.
std::string WithoutLastLineEnd(std::string lines) {
    if (!lines.empty() && lines.back() == '\n') lines.pop_back();
    return lines;
}

}  // namespace

TTerminalFrontend::TTerminalFrontend(const TCliOptions& options, TFrontendIo io)
    : FOptions(options), FIo(std::move(io)), FPolicy(FIo.Password.get()),
      // A list and a plan write their lines as the items end: no live line between them.
      FLive(FIo.ErrFd, FIo.LiveLine && !options.Quiet && options.Kind != TRunKind::rkList &&
                           options.Kind != TRunKind::rkPlan),
      FReport(options.Json, options.Kind) {}

TTerminalFrontend::~TTerminalFrontend() { FLive.Clear(); }

bool TTerminalFrontend::WriteErr(const std::string& text) {
    FLive.Clear();
    return WriteFully(FIo.ErrFd, text);
}

bool TTerminalFrontend::WriteOut(const std::string& text) {
    FLive.Clear();
    return WriteFully(FIo.OutFd, text);
}

void TTerminalFrontend::CheckStop() {
    if (FStopForwarded || !StopRequested()) return;
    FStopForwarded = true;
    if (!FOptions.Quiet) WriteErr(Translate(clitexts::kStopping) + "\n");
    if (FStopJob) FStopJob();
}

void TTerminalFrontend::Redraw(bool force) {
    if (!FLive.Enabled() || !FStatusShown) return;
    TLiveState s;
    s.File = FFile;
    s.Busy = FBusy;
    // The window's bar shows the file (the whole run in mode From schedule) and stands still while a
    // member is extracted; the bytes of the item say more where they are known.
    s.Percent = FPercent;
    if (FOptions.Mode != TRestoreMode::rmSchedule && FItemTotal > 0)
        s.Percent = static_cast<int>(std::min<int64_t>(100, FItemBytes * 100 / FItemTotal));
    s.FilesDone = FItemsDone;
    s.BytesDone = FBytesDone + FItemBytes;
    s.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
    FLive.Update(s, force);
}

std::string TTerminalFrontend::SelectedFolder() {
    return FOptions.Mode == TRestoreMode::rmFiles || FOptions.Sources.empty() ? std::string() : FOptions.Sources[0];
}

std::vector<std::string> TTerminalFrontend::SelectedFiles() {
    return FOptions.Mode == TRestoreMode::rmFiles ? FOptions.Sources : std::vector<std::string>();
}

void TTerminalFrontend::ShowFile(const std::string& path) {
    CheckStop();
    FFile = TerminalSafe(path);
    FPercent = 0;
    FItemBytes = 0;
    FItemTotal = -1;
    // A list and a plan write a line of their own for every item.
    if (!FOptions.Quiet && !FLive.Enabled() && !NamesItems()) WriteErr(FFile + "\n");
    Redraw(false);
}

void TTerminalFrontend::ShowProgress(int position) {
    CheckStop();
    FPercent = position;
    Redraw(false);
}

void TTerminalFrontend::ShowBytes(int64_t done, int64_t total) {
    CheckStop();
    // A gzip file reports twice over (decryption, then inflation): what is shown never goes back.
    FItemBytes = std::max(FItemBytes, done);
    FItemTotal = total;
    Redraw(false);
}

void TTerminalFrontend::ShowBusy(bool busy) {
    CheckStop();
    if (FBusy && !busy) {
        // The scan is over: what follows are the files.
        FItemsDone = 0;
        FBytesDone = 0;
        FStart = std::chrono::steady_clock::now();
    }
    FBusy = busy;
    Redraw(true);
}

void TTerminalFrontend::ShowStatus(bool shown) {
    CheckStop();
    FStatusShown = shown;
    if (shown) {
        FStart = std::chrono::steady_clock::now();
        Redraw(true);
    } else {
        FLive.Clear();
    }
}

void TTerminalFrontend::ItemDone(const TItemRecord& item) {
    CheckStop();
    FReport.AddItem(item);
    if (NamesItems() && !FOptions.Json) {
        // Written as the run finds them: a list of a large schedule starts at once.
        if (FOptions.Kind == TRunKind::rkPlan) {
            if (!WriteOut(PlanLines(item, FOptions.Tolerance))) FOutputFailed = true;
        } else if (item.State == TItemState::isFailed) {
            WriteErr(PlaceFailedLine(item));
        } else if (!WriteOut(FoundLine(item, FOptions.Mode == TRestoreMode::rmSchedule))) {
            FOutputFailed = true;
        }
    }
    ++FItemsDone;
    if (item.State == TItemState::isRestored && item.Size > 0) FBytesDone += item.Size;
    FItemBytes = 0;
    FItemTotal = -1;
    Redraw(false);
}

bool TTerminalFrontend::Confirm(const TMessage& message) {
    CheckStop();
    const std::string question = WithoutLastLineEnd(TerminalLines(MessageText(message, true)));
    bool yes = false;
    if (FStopForwarded) {
        yes = false;
    } else if (FOptions.Yes) {
        yes = true;
        if (!FOptions.Quiet) WriteErr(FormatText(Translate(clitexts::kAnsweredYes), question) + "\n");
    } else if (FIo.Tty) {
        FLive.Clear();
        for (;;) {
            TSecretBytes answer;
            const TTermRead r = FIo.Tty->ReadLine(answer, false, FormatText(Translate(clitexts::kAskYesNo), question));
            if (r == TTermRead::trStopped) CheckStop();
            if (r != TTermRead::trLine) {
                yes = false;
                break;
            }
            if (const std::optional<bool> said =
                    YesOrNo(answer.Bytes(), Translate(clitexts::kWordYes), Translate(clitexts::kWordNo))) {
                yes = *said;
                break;
            }
        }
    } else {
        WriteErr(FormatText(Translate(clitexts::kAnsweredNoTerminal), question) + "\n");
    }
    FReport.AddMessage({"question", PlainLineBreaks(MessageText(message, false)), yes ? 1 : 0});
    return yes;
}

void TTerminalFrontend::Error(const TMessage& message, TBoxPlace /*place*/) {
    CheckStop();
    // The one selected file that failed: its record says it all, in the error list.
    if (message.Id == TMessageId::miItemFailed) return;
    FReport.AddMessage({"error", PlainLineBreaks(MessageText(message, false))});
    WriteErr(TerminalLines(MessageText(message, true)));
}

void TTerminalFrontend::ProgramError(const std::string& text) {
    FReport.AddMessage({"error", text});
    WriteErr(FormatText(Translate(clitexts::kProgramMessage), TerminalSafe(text)) + "\n");
}

TPasswordAnswer TTerminalFrontend::AskPassword(const TPasswordQuestion& question, TSecretBytes& password) {
    CheckStop();
    if (FStopForwarded) return {TPasswordResult::prCancel};
    if (!FIo.Password && FIo.Tty) return {PromptOnTerminal(question, password)};
    TSecretBytes pwd;
    const TPasswordPolicy::TAnswer a = FPolicy.Answer(question.AfterWrongPassword, pwd);
    if (!a.Notice.empty()) ProgramError(a.Notice);
    TPasswordAnswer answer{a.Result};
    if (a.Failure == TPasswordPolicy::TFailure::pfNoPassword) answer.SkipCause = TItemCause::icNoPassword;
    if (a.Failure == TPasswordPolicy::TFailure::pfWrongPassword) answer.SkipCause = TItemCause::icWrongPassword;
    if (a.Result == TPasswordResult::prOK) password = std::move(pwd);
    return answer;
}

TPasswordResult TTerminalFrontend::PromptOnTerminal(const TPasswordQuestion& question, TSecretBytes& password) {
    FLive.Clear();
    TTerminal& tty = *FIo.Tty;
    const char* prompt = question.AfterWrongPassword ? texts::kPromptAgain : texts::kPromptFirst;
    tty.Write(TerminalLines(FormatText(Translate(prompt), TerminalSafe(question.File))));
    // OK without a password copies an ".enc" file as it is; a ".gze" file or a member cannot be
    // restored without one, so there the choice is not offered.
    const bool okWithout = question.Kind == TEncryptedKind::ekEncFile;
    for (;;) {
        TSecretBytes typed;
        TTermRead r = tty.ReadLine(typed, true, Translate(clitexts::kPasswordPrompt));
        if (r == TTermRead::trStopped) CheckStop();
        if (r != TTermRead::trLine) return TPasswordResult::prCancel;
        if (!typed.Empty()) {
            password = std::move(typed);
            return TPasswordResult::prOK;
        }
        for (;;) {
            TSecretBytes choice;
            r = tty.ReadLine(choice, false, Translate(okWithout ? clitexts::kChoicesWithOk : clitexts::kChoices));
            if (r == TTermRead::trStopped) CheckStop();
            if (r != TTermRead::trLine) return TPasswordResult::prCancel;
            const std::string& c = choice.Bytes();
            if (c == "s" || c == "S") return TPasswordResult::prSkip;
            if (c == "c" || c == "C") return TPasswordResult::prCancel;
            if (okWithout && (c == "o" || c == "O")) {
                password.Clear();
                return TPasswordResult::prOK;
            }
            if (c.empty()) break;
        }
    }
}

void TTerminalFrontend::ShowSummary(const TRunSummary& summary) {
    CheckStop();
    FLive.Clear();
    FReport.SetSummary(summary);
}

void TTerminalFrontend::Pump() {
    CheckStop();
    Redraw(false);
}

bool TTerminalFrontend::Finish() {
    FLive.Clear();
    // A list keeps standard output for its lines; its summary goes beside the errors.
    if (FOptions.Kind == TRunKind::rkList && !FOptions.Json) {
        if (!FOptions.Quiet && FReport.HasSummary()) WriteErr(FReport.SummaryLine() + "\n");
        return !FOutputFailed;
    }
    const bool written = WriteOut(FOptions.Json ? FReport.Json(FOptions.ModeName, FOptions.Target) : FReport.Text());
    return written && !FOutputFailed;
}

}  // namespace qv
