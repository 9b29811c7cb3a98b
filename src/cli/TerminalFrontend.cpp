#include "cli/TerminalFrontend.h"

#include <cctype>
#include <cerrno>
#include <unistd.h>

#include "cli/StopSignal.h"
#include "core/FileSystem.h"
#include "core/Translate.h"
#include "restore/RestoreTexts.h"
#include "restore/ZipPath.h"

namespace qv {

namespace {

// The engine's texts are made for message boxes: "\r\n" breaks lines.
std::string Lines(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

// The archive part of a source path (".../arch.zip" of ".../arch.zip/sub"), empty when there is none.
std::string ArchiveOf(std::string path) {
    std::string member;
    return SplitZipPathOnDisk(path, member) ? path : std::string();
}

// The size of a regular file (links followed), -1 for anything else.
int64_t FileSize(const std::string& path) {
    TFindData data;
    if (!GetEntryData(path, true, data) || !data.IsRegular()) return -1;
    return static_cast<int64_t>(data.Size);
}

}  // namespace

TTerminalFrontend::TTerminalFrontend(const TCliOptions& options, TFrontendIo io)
    : FOptions(options), FIo(std::move(io)), FPolicy(FIo.Password.get()),
      FLive(FIo.ErrFd, FIo.LiveLine && !options.Quiet) {}

TTerminalFrontend::~TTerminalFrontend() { FLive.Clear(); }

void TTerminalFrontend::WriteErr(const std::string& text) {
    FLive.Clear();
    WriteFully(FIo.ErrFd, text);
}

void TTerminalFrontend::WriteOut(const std::string& text) {
    FLive.Clear();
    WriteFully(FIo.OutFd, text);
}

void TTerminalFrontend::CheckStop() {
    if (FStopForwarded || !StopRequested()) return;
    FStopForwarded = true;
    FReport.SetCancelled();
    if (!FOptions.Quiet) WriteErr("Stopping: the file being restored is abandoned.\n");
    if (FStopJob) FStopJob();
}

void TTerminalFrontend::Redraw(bool force) {
    if (!FLive.Enabled() || !FStatusShown) return;
    TLiveState s;
    s.File = Printable(FFile);
    s.Busy = FBusy;
    s.Percent = FPercent;
    s.FilesDone = FFilesShown > 0 ? FFilesShown - 1 : 0;
    s.BytesKnown = FBytesKnown;
    s.BytesDone = FBytesBefore;
    // In mode From schedule the bar shows the whole run, not the file.
    if (FCurSize > 0) s.BytesDone += FCurSize * FMaxPercent / 100;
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
    if (FCurSize > 0) FBytesBefore += FCurSize;
    FFile = path;
    ++FFileSerial;
    ++FFilesShown;
    // Mode From schedule shows keys and an archive's folder restore shows member names, both relative:
    // their sizes are not to be found here.
    FCurSize = FOptions.Mode != TRestoreMode::rmSchedule && !path.empty() && path[0] == '/' ? FileSize(path) : -1;
    if (FCurSize >= 0) FBytesKnown = true;
    FPercent = 0;
    FMaxPercent = 0;
    if (!FOptions.Quiet && !FLive.Enabled()) WriteErr(Printable(path) + "\n");
    Redraw(false);
}

void TTerminalFrontend::ShowProgress(int position) {
    CheckStop();
    FPercent = position;
    // A gzip file counts twice (decryption, then inflation); the bytes shown never go back.
    if (position > FMaxPercent) FMaxPercent = position > 100 ? 100 : position;
    Redraw(false);
}

void TTerminalFrontend::ShowBusy(bool busy) {
    CheckStop();
    if (FBusy && !busy) {
        // The scan is over: what follows are the files.
        FFilesShown = 0;
        FBytesBefore = 0;
        FCurSize = -1;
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

bool TTerminalFrontend::Confirm(const TMessage& message) {
    CheckStop();
    const std::string question = Lines(message.Text);
    bool yes = false;
    if (FStopForwarded) {
        yes = false;
    } else if (FOptions.Yes) {
        yes = true;
        if (!FOptions.Quiet) WriteErr(Printable(question) + " yes (--yes)\n");
    } else if (FIo.Tty) {
        FLive.Clear();
        for (;;) {
            TSecretBytes answer;
            const TTermRead r = FIo.Tty->ReadLine(answer, false, question + " [Y/n] ");
            if (r == TTermRead::trStopped) CheckStop();
            if (r != TTermRead::trLine) {
                yes = false;
                break;
            }
            const std::string a = answer.Bytes();
            if (a.empty() || a == "y" || a == "Y" || a == "yes" || a == "Yes") {
                yes = true;
                break;
            }
            if (a == "n" || a == "N" || a == "no" || a == "No") {
                yes = false;
                break;
            }
        }
    } else {
        WriteErr(Printable(question) + " no (no terminal to ask on; --yes answers Yes)\n");
    }
    FReport.AddMessage(TReportMessage{"question", question, yes ? 1 : 0});
    if (!yes && !FStopForwarded) FReport.SetDeclined();
    return yes;
}

void TTerminalFrontend::ShowBytes(int64_t, int64_t) {}

void TTerminalFrontend::ItemDone(const TItemRecord&) {}

void TTerminalFrontend::AddFileError(const std::string& reason) {
    TErrorEntry e;
    e.File = FFile;
    // Inside an archive chosen as the source the run shows the member's stored name only; the error
    // names the archive too, as the run's own error lines do.
    if (FOptions.Mode == TRestoreMode::rmDirectory && !FFile.empty() && FFile[0] != '/' && !FOptions.Sources.empty()) {
        const std::string archive = ArchiveOf(FOptions.Sources[0]);
        if (!archive.empty()) e.File = archive + ":" + FFile;
    }
    e.Text = Translate(texts::kErrorRestoring) + e.File;
    e.Reason = reason;
    FReport.AddError(std::move(e));
}

void TTerminalFrontend::Error(const TMessage& facts, TBoxPlace /*place*/) {
    CheckStop();
    const std::string& message = facts.Text;
    // A single selected file that fails is reported in a box at once; here it joins the error list
    // with its file, so the output has the same two lines as every other failure.
    if (FOptions.Mode == TRestoreMode::rmFiles && FStatusShown && !FFile.empty()) {
        AddFileError(Lines(message));
        return;
    }
    FReport.AddMessage(TReportMessage{"error", Lines(message)});
    WriteErr(Printable(Lines(message)) + "\n");
}

TPasswordAnswer TTerminalFrontend::AskPassword(const TPasswordQuestion& question, TSecretBytes& password) {
    CheckStop();
    if (FStopForwarded) return {TPasswordResult::prCancel};
    if (!FIo.Password && FIo.Tty) {
        const TPasswordResult r = PromptOnTerminal(question.Prompt, password);
        if (r == TPasswordResult::prCancel && !FStopForwarded) FReport.SetCancelled();
        return {r};
    }
    TSecretBytes pwd;
    const TPasswordPolicy::TAnswer a = FPolicy.Answer(FFileSerial, pwd);
    if (!a.Notice.empty()) {
        FReport.AddMessage(TReportMessage{"error", a.Notice});
        WriteErr("qvrestore-cli: " + a.Notice + "\n");
    }
    TPasswordAnswer answer{a.Result};
    switch (a.Failure) {
    case TPasswordPolicy::TFailure::pfNoPassword:
        AddFileError(kReasonNoPassword);
        answer.SkipCause = TItemCause::icNoPassword;
        break;
    case TPasswordPolicy::TFailure::pfWrongPassword:
        AddFileError(kReasonWrongPassword);
        answer.SkipCause = TItemCause::icWrongPassword;
        break;
    case TPasswordPolicy::TFailure::pfNone: break;
    }
    if (a.Result == TPasswordResult::prOK) password = std::move(pwd);
    return answer;
}

TPasswordResult TTerminalFrontend::PromptOnTerminal(const std::string& prompt, TSecretBytes& password) {
    FLive.Clear();
    TTerminal& tty = *FIo.Tty;
    tty.Write(Lines(prompt) + "\n");
    for (;;) {
        TSecretBytes typed;
        TTermRead r = tty.ReadLine(typed, true, "Password (Enter = OK; empty line = Skip/Cancel choices): ");
        if (r == TTermRead::trStopped) CheckStop();
        if (r != TTermRead::trLine) return TPasswordResult::prCancel;
        if (!typed.Empty()) {
            password = std::move(typed);
            return TPasswordResult::prOK;
        }
        for (;;) {
            TSecretBytes choice;
            r = tty.ReadLine(choice, false,
                             "s = Skip this file, c = Cancel the restore, o = OK without a password (copy it "
                             "still encrypted), Enter = type the password: ");
            if (r == TTermRead::trStopped) CheckStop();
            if (r != TTermRead::trLine) return TPasswordResult::prCancel;
            const std::string& c = choice.Bytes();
            if (c == "s" || c == "S") return TPasswordResult::prSkip;
            if (c == "c" || c == "C") return TPasswordResult::prCancel;
            if (c == "o" || c == "O") {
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
    FReport.SetSummary(Lines(summary.Info), summary.Icon == TSummaryIcon::siError, summary.Details);
}

void TTerminalFrontend::Pump() {
    CheckStop();
    Redraw(false);
}

void TTerminalFrontend::Finish() {
    FLive.Clear();
    if (FOptions.Json) {
        WriteOut(FReport.Json(FOptions.ModeName, FOptions.Target));
        return;
    }
    const std::string text = FReport.Text();
    WriteOut(IsTerminal(FIo.OutFd) ? Printable(text, true) : text);
}

}  // namespace qv
