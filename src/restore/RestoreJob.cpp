#include "restore/RestoreJob.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "core/CaseFold.h"
#include "core/DisplayText.h"
#include "core/ResultText.h"
#include "core/Translate.h"
#include "crypt/AesLib.h"
#include "core/FileSystem.h"
#include "restore/RestoreRun.h"
#include "restore/RestoreTexts.h"
#include "transfer/ExtFileTools.h"

namespace qv {

namespace {

// How often a waiting run lets the frontend process its events at the latest; a wait ends at once
// when the worker hands over progress or finishes.
constexpr std::chrono::milliseconds kPumpSlice(20);
constexpr std::chrono::milliseconds kPauseRound(100);

// The worker's block buffer: 512 KiB, or less for a small file, which then still moves in one
// block (a buffer of 512 KiB per small file would be a fresh memory mapping each time).
uint32_t BufferFor(int64_t size) {
    uint32_t n = 64 * 1024;
    while (n < kWorkerBufSize && static_cast<int64_t>(n) < size) n *= 2;
    return n;
}

}  // namespace

std::string JoinRel(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + PathDelim + name;
}

void TRestoreJob::TRun::AddError(const std::string& path, TResultCode code) {
    ++Errors;
    ++Failed;
    ErrorList.push_back(Translate(texts::kErrorRestoring) + path);
    ErrorList.push_back(texts::kResultIndent + ResultCodeText(code));
}

void TRestoreJob::TRun::AddLine(const std::string& line) {
    ++Errors;
    ++Failed;
    ErrorList.push_back(line);
}

TRestoreJob::TRestoreJob(TRestoreFrontend& frontend) : FFrontend(frontend) {}

TRestoreJob::~TRestoreJob() = default;

// ---- Start, Stop, Pause ----

void TRestoreJob::StartOrStop() {
    if (FRestoring) Stop();
    else Start();
}

bool TRestoreJob::Start() {
    if (FInRun) return false;
    FInRun = true;
    FOutcome = TRunOutcome{};
    FRun.reset();
    // Whatever happens inside the run (an exception included), the job ends idle.
    struct TIdleGuard {
        TRestoreJob& Job;
        ~TIdleGuard() { Job.CloseRunIdle(); }
    } guard{*this};
    switch (FFrontend.RestoreMode()) {
        case TRestoreMode::rmFiles:
            RestoreSelectedFiles();
            break;
        case TRestoreMode::rmDirectory:
            RestoreDirectory();
            break;
        case TRestoreMode::rmSchedule:
            RestoreFromSchedule();
            break;
    }
    return true;
}

void TRestoreJob::Stop() {
    if (!FInRun) return;
    FRestoring = false;
    FOutcome.Stopped = true;
    if (FCopyThread != nullptr && !FCopyThread->Done()) FCopyThread->CancelThread();
    if (FRZip != nullptr) FRZip->Cancel();
    // A held worker must run on to see the cancel request.
    if (FPaused && FCopyThread != nullptr) FCopyThread->Continue();
    SetRunning(false);
}

void TRestoreJob::TogglePause() {
    if (FPaused) Continue();
    else Pause();
}

void TRestoreJob::Pause() {
    if (!FRestoring || FPaused) return;
    FPaused = true;
    if (FCopyThread != nullptr && !FCopyThread->Done()) FCopyThread->Pause();
}

void TRestoreJob::Continue() {
    if (!FPaused) return;
    FPaused = false;
    if (FCopyThread != nullptr && !FCopyThread->Done()) FCopyThread->Continue();
}

void TRestoreJob::SetRunning(bool running) {
    FPaused = false;
    FRestoring = running;
}

bool TRestoreJob::StopRequested() const { return !FRestoring || (FRun && FRun->StopFlag); }

// ---- waits and progress ----

TResultCode TRestoreJob::WaitForWorker(std::unique_ptr<TCopyThread> worker, bool showProgress) {
    if (showProgress)
        worker->SetOnProgress([this](TFileAction a, int64_t count, bool s) { ShowProgress(a, count, s); });
    struct TClear {
        TCopyThread*& Slot;
        ~TClear() { Slot = nullptr; }
    } clear{FCopyThread};
    FCopyThread = worker.get();
    // A pause pressed between two files holds the next one from its start.
    if (FPaused) worker->Pause();
    worker->Start();
    return worker->WaitFor([this] { FFrontend.Pump(); }, kPumpSlice);
}

void TRestoreJob::ShowProgress(TFileAction, int64_t count, bool) {
    if (count < 0) FSize = -count;
    int position = 0;
    if (FSize > 0 && count > 0)
        position = static_cast<int>(std::nearbyint(static_cast<double>(count) / static_cast<double>(FSize) * 100.0));
    FFrontend.ShowProgress(position < 0 ? 0 : position > 100 ? 100 : position);
}

void TRestoreJob::PauseWait() {
    while (FPaused) {
        FFrontend.Pump();
        if (!FPaused) break;
        std::this_thread::sleep_for(kPauseRound);
    }
}

// ---- run frame ----

bool TRestoreJob::TakeTarget(bool askNotEmpty) {
    // Paths are compared as the file system does: exactly.
    const std::string text = FFrontend.TargetText();
    if (text != FTarget) FTarget = text;
    if (!LongDirectoryExists(FTarget, true)) {
        if (!FFrontend.Confirm(Translate(texts::kCreateTarget))) {
            FOutcome.Declined = true;
            return false;
        }
        LongForceDirectories(FTarget);
    } else if (askNotEmpty && !IsDirEmpty(FTarget)) {
        if (!FFrontend.Confirm(Translate(texts::kTargetNotEmpty))) {
            FOutcome.Declined = true;
            return false;
        }
    }
    return true;
}

bool TRestoreJob::TargetInsideSource(const std::string& source) {
    const std::string text = FFrontend.TargetText();
    if (text.empty() || source.empty()) return false;
    if (!IsSameOrBelow(RealPath(text), RealPath(source))) return false;
    FFrontend.Error(FormatText(Translate(texts::kTargetInsideSource), text), TBoxPlace::bpAtButton);
    FOutcome.Refused = true;
    return true;
}

bool TRestoreJob::BeginRun() {
    SetRunning(true);
    FFrontend.ShowStatus(true);
    FStatusShown = true;
    FRun = std::make_unique<TRun>();
    int err = 0;
    FRun->Dir = TTargetDir::Open(FTarget, err);
    FSize = 0;
    FOutcome.Started = true;
    return true;
}

void TRestoreJob::Summarise(const std::string& text) {
    if (FRun->Errors > 0) {
        FOutcome.Summary = text;
        FFrontend.ShowSummary(FCaption, text, TSummaryIcon::siError, FRun->ErrorList);
    } else {
        FOutcome.Summary = text;
        FFrontend.Info(text);
    }
}

void TRestoreJob::SummariseCopied() {
    const std::string text =
        FRun->Errors > 0 ? FormatText(Translate(texts::kFilesCopied) + Translate(texts::kJoin) + Translate(texts::kErrors),
                                      FRun->Copied, FRun->Errors)
                         : FormatText(Translate(texts::kFilesCopied), FRun->Copied);
    Summarise(text);
}

void TRestoreJob::CloseRun() {
    FPassword.Clear();
    if (FStatusShown) {
        FStatusShown = false;
        FFrontend.ShowStatus(false);
    }
}

void TRestoreJob::CloseRunIdle() {
    FCopyThread = nullptr;
    FRZip = nullptr;
    if (FRun) {
        FOutcome.Copied = FRun->Copied;
        FOutcome.Errors = FRun->Errors;
        FOutcome.Failed = FRun->Failed;
        FOutcome.ErrorList = FRun->ErrorList;
        FRun.reset();
    }
    CloseRun();
    // Passwords do not outlive the run, neither as text nor inside an engine.
    FDecryption.reset();
    FDecryptionBytes.Clear();
    SetRunning(false);
    FInRun = false;
}

// ---- building blocks ----

TOverwriteOptions TRestoreJob::OverwriteOptions() {
    TOverwriteOptions o;
    o.Mode = FFrontend.OverwriteMode();
    o.Protected = FFrontend.OverwriteProtected();
    o.DeltaTime = FFrontend.DeltaTime();
    o.DstIgnore = FFrontend.DstIgnore();
    return o;
}

bool TRestoreJob::RetryAfterDecryptFailure(TResultCode rc, const char*& prompt) {
    if (ErrorNumber(rc) != rcDecryptFailed || !FRestoring) return false;
    if (!FPassword.TryOtherForm()) {
        FPassword.Clear();
        prompt = texts::kPromptAgain;
    }
    return true;
}

TPasswordResult TRestoreJob::AskPassword(const std::string& prompt) {
    TSecretBytes typed;
    const TPasswordResult r = FFrontend.AskPassword(FCaption, prompt, typed);
    if (r == TPasswordResult::prOK) FPassword.SetTyped(typed);
    return r;
}

TEncryption* TRestoreJob::EngineForPassword() {
    if (FPassword.Empty()) return nullptr;
    // The engine always follows the password in use, wherever it was entered.
    if (!FDecryption || FDecryptionBytes.Bytes() != FPassword.Bytes().Bytes()) {
        FDecryption.reset();
        FDecryption = std::make_unique<TEncryption>(FPassword.Bytes().View(), 0, kWorkerBufSize);
        FDecryptionBytes = FPassword.Bytes();
    }
    return FDecryption.get();
}

TResultCode TRestoreJob::RestoreBackupFile(const std::string& source, bool gzip, bool encrypted,
                                           TTargetDir* dir, const std::string& relDir, std::string name,
                                           const std::string& promptPath, bool showProgress, bool makeFolder,
                                           bool& copied) {
    copied = false;
    const bool encKind = !gzip && encrypted;
    const char* prompt = texts::kPromptFirst;
    TResultCode rc = 0;
    FPassword.BeginItem();
    for (;;) {
        bool goOn = true;
        if (encrypted && FPassword.Empty()) {
            const TPasswordResult r =
                AskPassword(FormatText(Translate(prompt), ShortenPathChars(promptPath, 50)));
            if (r == TPasswordResult::prCancel) {
                FRun->StopFlag = true;
                FOutcome.Cancelled = true;
                return 0;
            }
            goOn = r == TPasswordResult::prOK;
            if (FPassword.Empty()) {
                // No password: the file is taken as it is, under its stored name.
                encrypted = false;
                name += ".enc";
            }
        }
        if (!goOn) return 0;
        // Stopped before this file began: it is not started at all.
        if (!FRestoring) return 0;
        const std::string rel = JoinRel(relDir, name);
        // The backup file's own time (a link's, not its target's); the size of what is read.
        TFindData found;
        GetEntryData(source, false, found);
        const uint32_t sourceTime = FileTimeToUnix(found.LastWriteTime);
        if (found.IsLink()) GetEntryData(source, true, found);
        const int64_t sourceSize = static_cast<int64_t>(found.Size);
        const TOverwriteOptions overwrite = OverwriteOptions();
        if (dir != nullptr) {
            if (!CanOverwrite(overwrite, *dir, rel, static_cast<int32_t>(sourceTime))) return 0;
            if (makeFolder && !relDir.empty()) dir->MakeDirs(relDir);
        }
        const TTargetName target{dir, relDir, name};
        std::unique_ptr<TCopyThread> worker;
        // A gzip body unpacks to more than it holds.
        const uint32_t buffer = BufferFor(gzip ? sourceSize * 4 : sourceSize);
        if (gzip) worker = std::make_unique<TGUnZipThread>(source, target, EngineForPassword(), buffer);
        else if (encKind)
            worker = std::make_unique<TDecryptThread>(source, target, encrypted ? EngineForPassword() : nullptr, buffer);
        else worker = std::make_unique<TCopyThread>(source, target, buffer);
        // A read-only target is replaced only by the complete new file, never changed before.
        worker->SetOverwrite(overwrite.Protected);
        // A file that moves in one block shows no progress of its own: its two reports would cost two
        // thread hand-offs for a bar that would only flash.
        const bool oneBlock = !encrypted && (gzip ? sourceSize * 4 : sourceSize) <= static_cast<int64_t>(buffer);
        rc = WaitForWorker(std::move(worker), showProgress && !oneBlock);
        if (encrypted && RetryAfterDecryptFailure(rc, prompt)) continue;
        break;
    }
    copied = rc == 0;
    return rc;
}

std::unique_ptr<TZipRead> TRestoreJob::OpenArchive(const std::string& archive) {
    auto zip = std::make_unique<TZipRead>(archive, std::string_view(), 0, static_cast<int>(kWorkerBufSize));
    if (!FPassword.Empty()) zip->InitEncryption(FPassword.Bytes().View(), 0);
    // Member extractions show no progress, but every block hand-off lets the wait pump the
    // frontend's events at once, so Stop acts on large members too.
    zip->SetOnProgress([](TFileAction, int64_t, bool) {});
    zip->ReadDirectory();
    return zip;
}

TResultCode TRestoreJob::RestoreMember(TZipRead& zip, size_t index, bool& copied) {
    copied = false;
    const TZipEntry& entry = zip.Directory()[index];
    const std::string& m = entry.Name;
    std::string relDir, name;
    SplitPath(m, relDir, name);
    if (!entry.Header.NameSafe) return sevError + rcUnsafeName + opZip;
    const TOverwriteOptions overwrite = OverwriteOptions();
    if (FRun->Dir) {
        if (!relDir.empty() && !FRun->Dir->IsDir(relDir)) FRun->Dir->MakeDirs(relDir);
        if (!CanOverwrite(overwrite, *FRun->Dir, m, static_cast<int32_t>(DosTimeToUnix(entry.Header.TimeStamp))))
            return 0;
    }
    zip.SetOverwrite(overwrite.Protected);
    const TTargetName target{FRun->Dir.get(), relDir, name};
    auto extract = [&]() -> TResultCode {
        try {
            zip.ExtractEntry(index, target, [this] { FFrontend.Pump(); });
            return 0;
        } catch (const EZipError& e) {
            return e.ZipError();
        }
    };
    TResultCode rc = 0;
    if (!FRestoring) return 0;
    if (!entry.Header.Encrypted()) {
        rc = extract();
        copied = rc == 0;
        return rc;
    }
    const char* prompt = texts::kPromptFirst;
    FPassword.BeginItem();
    for (;;) {
        bool goOn = true;
        if (FPassword.Empty()) {
            const TPasswordResult r = AskPassword(FormatText(Translate(prompt), ShortenPathChars(m, 50)));
            if (r == TPasswordResult::prCancel) {
                FRun->StopFlag = true;
                FOutcome.Cancelled = true;
                return 0;
            }
            goOn = r == TPasswordResult::prOK;
        }
        if (!goOn || !FRestoring) return 0;
        zip.InitEncryption(FPassword.Bytes().View(), 0);
        rc = extract();
        if (RetryAfterDecryptFailure(rc, prompt)) continue;
        break;
    }
    copied = rc == 0;
    return rc;
}

}  // namespace qv
