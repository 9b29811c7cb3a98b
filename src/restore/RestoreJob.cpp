#include "restore/RestoreJob.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <thread>

#include "core/CaseFold.h"
#include "core/DisplayText.h"
#include "core/ResultText.h"
#include "core/SystemError.h"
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

// A file taken from the read-ahead goes back to it whichever way its turn ends.
struct TReadAheadLease {
    TSmallReadAhead& Reader;
    std::unique_ptr<TSmallFile> File;
    ~TReadAheadLease() { Return(); }
    void Return() { Reader.GiveBack(std::move(File)); }
};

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
    ErrorList.push_back(Translate(Kind == TRunKind::rkVerify ? texts::kErrorChecking : texts::kErrorRestoring) + path);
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

bool TRestoreJob::Start(TRunKind kind) {
    if (FInRun) return false;
    FInRun = true;
    FKind = kind;
    FOutcome = TRunOutcome{};
    FOutcome.Kind = kind;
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
    // A member being extracted is held at its next block too (also a large one), not only the run
    // before its next member.
    if (FRZip != nullptr) FRZip->Pause();
}

void TRestoreJob::Continue() {
    if (!FPaused) return;
    FPaused = false;
    if (FCopyThread != nullptr && !FCopyThread->Done()) FCopyThread->Continue();
    if (FRZip != nullptr) FRZip->Continue();
}

void TRestoreJob::SetRunning(bool running) {
    FPaused = false;
    FRestoring = running;
}

bool TRestoreJob::StopRequested() const { return !FRestoring || (FRun && FRun->StopFlag); }

// ---- waits and progress ----

TResultCode TRestoreJob::WaitForWorker(TCopyThread& worker, bool reports, bool showProgress, int64_t total,
                                       bool small) {
    FItemTotal = total;
    // Without a display for them, a large item's reports would only cost a thread hand-off per block.
    if (reports && FFrontend.ShowsItemProgress()) {
        worker.SetOnProgress([this, showProgress](TFileAction a, int64_t count, bool s) {
            if (showProgress) ShowProgress(a, count, s);
            if (count < 0) FItemTotal = -count;
            else FFrontend.ShowBytes(count, FItemTotal);
        });
    }
    struct TClear {
        TCopyThread*& Slot;
        ~TClear() { Slot = nullptr; }
    } clear{FCopyThread};
    FCopyThread = &worker;
    // A file of one block goes through on this thread in one step: handing it to another thread
    // and back would cost more than the file. The frontend's events wait until it is done.
    if (small && !FPaused) {
        const TResultCode rc = worker.RunHere();
        FFrontend.Pump();
        return rc;
    }
    // A pause pressed between two files holds the next one from its start.
    if (FPaused) worker.Pause();
    worker.Start();
    return worker.WaitFor([this] { FFrontend.Pump(); }, kPumpSlice);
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
    // Runs that write nothing ask nothing about the target (a plan takes it as it is).
    if (!Writes()) return true;
    if (!LongDirectoryExists(FTarget, true)) {
        if (!FFrontend.Confirm(MakeMessage(TMessageId::miCreateTarget, Translate(texts::kCreateTarget), FTarget))) {
            FOutcome.Declined = true;
            return false;
        }
        LongForceDirectories(FTarget);
    } else if (askNotEmpty && !IsDirEmpty(FTarget)) {
        if (!FFrontend.Confirm(MakeMessage(TMessageId::miTargetNotEmpty, Translate(texts::kTargetNotEmpty), FTarget))) {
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
    FFrontend.Error(MakeMessage(TMessageId::miTargetInsideSource, FormatText(Translate(texts::kTargetInsideSource), text),
                             text, source),
                    TBoxPlace::bpAtButton);
    FOutcome.Refused = true;
    return true;
}

bool TRestoreJob::BeginRun() {
    SetRunning(true);
    FFrontend.ShowStatus(true);
    FStatusShown = true;
    FRun = std::make_unique<TRun>();
    FRun->Kind = FKind;
    if (Decides()) FRun->Dir = TTargetDir::Open(FTarget, FRun->DirError);
    FSize = 0;
    FOutcome.Started = true;
    return true;
}

void TRestoreJob::Summarise(TRunSummary summary) {
    summary.Title = FCaption;
    summary.Kind = FKind;
    summary.Mode = FFrontend.RestoreMode();
    for (int d = 0; d < kPlanDecisionCount; ++d) summary.Decisions[d] = FRun->Decisions[d];
    summary.Copied = FRun->Copied;
    summary.Errors = FRun->Errors;
    summary.Items = FRun->Items;
    if (FRun->Errors > 0) {
        summary.Icon = TSummaryIcon::siError;
        summary.Details = FRun->ErrorList;
    }
    FOutcome.Summary = summary.Info;
    FFrontend.ShowSummary(summary);
}

void TRestoreJob::FlushTarget() {
    if (!FRun->Dir || FRun->Copied == 0) return;
    const int err = FRun->Dir->SyncFileSystem();
    if (err == 0) return;
    TItemRecord item;
    item.Kind = TItemKind::ikFolder;
    item.Source = FTarget;
    item.Target = FTarget;
    ItemStateFromCode(item, sevError + rcWriteFailed);
    SetSystemError(item, err);
    EndItem(item);
    FRun->AddError(FTarget, item.Code);
}

void TRestoreJob::SummariseCopied() {
    if (!Writes()) {
        SummariseLook({});
        return;
    }
    FlushTarget();
    const std::string text =
        FRun->Errors > 0 ? FormatText(Translate(texts::kFilesCopied) + Translate(texts::kJoin) + Translate(texts::kErrors),
                                      FRun->Copied, FRun->Errors)
                         : FormatText(Translate(texts::kFilesCopied), FRun->Copied);
    TRunSummary summary;
    summary.Info = text;
    Summarise(std::move(summary));
}

void TRestoreJob::SummariseLook(TRunSummary summary) {
    const unsigned* d = FRun->Decisions;
    using enum TPlanDecision;
    auto at = [d](TPlanDecision x) { return d[static_cast<int>(x)]; };
    switch (FKind) {
        case TRunKind::rkRestore:
            break;
        case TRunKind::rkVerify:
            summary.Info = FRun->Errors > 0 ? FormatText(Translate(texts::kFilesChecked) + Translate(texts::kJoin) +
                                                             Translate(texts::kErrors),
                                                         FRun->Copied, FRun->Errors)
                                            : FormatText(Translate(texts::kFilesChecked), FRun->Copied);
            break;
        case TRunKind::rkPlan: {
            const unsigned kept = at(pdKeepNotNewer) + at(pdKeepOneHour) + at(pdKeepNever) + at(pdKeepReadOnly);
            summary.Info = FormatText(Translate(texts::kPlanCounts), at(pdNew), at(pdReplace), kept,
                                      at(pdWouldFail) + at(pdRefuseUnsafe));
            if (at(pdSkipped) > 0)
                summary.Info += Translate(texts::kJoin) + FormatText(Translate(texts::kPlanSkipped), at(pdSkipped));
            break;
        }
        case TRunKind::rkList:
            summary.Info = FormatText(Translate(texts::kFilesListed), FRun->Copied, FormatSize(FRun->ListedBytes));
            break;
    }
    Summarise(std::move(summary));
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
        FOutcome.Items = FRun->Items;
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

bool TRestoreJob::RetryAfterDecryptFailure(TResultCode rc, TPasswordQuestion& question) {
    if (ErrorNumber(rc) != rcDecryptFailed || !FRestoring) return false;
    if (!FPassword.TryOtherForm()) {
        FPassword.Clear();
        question.AfterWrongPassword = true;
    }
    return true;
}

TPasswordAnswer TRestoreJob::AskPassword(TPasswordQuestion& question) {
    const std::string shown = question.Member.empty() ? question.File : question.Member;
    question.Title = FCaption;
    question.Prompt = FormatText(Translate(question.AfterWrongPassword ? texts::kPromptAgain : texts::kPromptFirst),
                                 ShortenPathChars(shown, 50));
    TSecretBytes typed;
    const TPasswordAnswer a = FFrontend.AskPassword(question, typed);
    if (a.Result == TPasswordResult::prOK) FPassword.SetTyped(typed);
    return a;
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

bool TRestoreJob::ExpectBackupFile(const std::string& path, const std::string& name) {
    const bool gzip = FFrontend.UnpackGzip() && (IsGzFile(name) || IsGzeFile(name));
    if (!gzip && !IsEncFile(name)) return true;
    TEncryption* engine = EngineForPassword();
    if (engine == nullptr) return false;
    // A gzip file's header says whether its body is encrypted; the helper reads it.
    FRun->Ahead.ExpectFile(path, gzip, engine->KeyCache());
    return true;
}

std::string TRestoreJob::TargetPath(const std::string& rel) const { return AddPathDelim(FTarget) + rel; }

void TRestoreJob::SetSystemError(TItemRecord& item, int err) {
    item.SystemError = err;
    item.SystemText = err > 0 && err < 0x10000 ? SystemErrorText(err) : std::string();
}

void TRestoreJob::EndItem(TItemRecord& item) {
    FRun->Items.Add(item.State);
    if (FKind == TRunKind::rkPlan) ++FRun->Decisions[static_cast<int>(PlanDecision(item))];
    if (FKind == TRunKind::rkList && item.State == TItemState::isRestored && item.StoredSize > 0)
        FRun->ListedBytes += item.StoredSize;
    FFrontend.ItemDone(item);
}

void TRestoreJob::EndFolderFailure(const std::string& folder, TItemCause cause, int err) {
    TItemRecord item;
    item.Kind = TItemKind::ikFolder;
    item.Source = folder;
    item.State = TItemState::isFailed;
    item.Cause = cause;
    SetSystemError(item, err);
    EndItem(item);
}

void ItemStateFromCode(TItemRecord& item, TResultCode rc) {
    item.Code = rc;
    if (rc == 0) {
        item.State = TItemState::isRestored;
    } else if (ErrorNumber(rc) == rcUserBreak) {
        item.State = TItemState::isSkipped;
        item.Cause = TItemCause::icStopped;
    } else {
        item.State = TItemState::isFailed;
        if (item.SystemError == errReadOnlyTarget) item.Cause = TItemCause::icReadOnlyKept;
    }
}

namespace {

// Not restored because of the password prompt: Cancel, Skip, or the frontend's own cause.
void StateFromAnswer(TItemRecord& item, const TPasswordAnswer& a) {
    if (a.Result == TPasswordResult::prCancel) {
        item.State = TItemState::isSkipped;
        item.Cause = TItemCause::icCancelled;
    } else if (a.SkipCause == TItemCause::icUserSkip || a.SkipCause == TItemCause::icNone) {
        item.State = TItemState::isSkipped;
        item.Cause = TItemCause::icUserSkip;
    } else {
        item.State = TItemState::isFailed;
        item.Cause = a.SkipCause;
    }
}

void StateFromDecision(TItemRecord& item, const TOverwriteDecision& d) {
    item.State = TItemState::isKept;
    item.Cause = d.Cause;
    item.TimeDiff = d.TimeDiff;
}

}  // namespace

TTargetName TRestoreJob::WorkerTarget(TTargetDir* dir, const std::string& relDir, const std::string& name) const {
    TTargetName target{dir, relDir, name};
    if (FKind == TRunKind::rkVerify) {
        target.Use = TTargetUse::tuCheck;
        target.Dir = nullptr;
    } else if (FKind == TRunKind::rkPlan) {
        target.Use = TTargetUse::tuProbe;
        // No target folder yet: the restore would make it, so nothing stands in the way there.
        target.FolderMissing = dir == nullptr && IsNoEntryError(FRun->DirError);
    }
    return target;
}

TItemKind KindByName(const std::string& name, bool unpack, bool& encrypted, std::string& restoredName) {
    const bool gzip = unpack && (IsGzFile(name) || IsGzeFile(name));
    encrypted = gzip ? IsGzeFile(name) : IsEncFile(name);
    restoredName = gzip || encrypted ? RemoveExt(name) : name;
    return gzip ? TItemKind::ikGzip : encrypted ? TItemKind::ikEncrypted : TItemKind::ikFile;
}

bool TRestoreJob::ClassifyBackupFile(const std::string& source, const std::string& name, TBackupKind& kind) {
    kind = TBackupKind{};
    kind.Name = name;
    if (FKind == TRunKind::rkList) {
        // A list reads no file: the kind as the name says it (the header tells no more but the size).
        kind.Gzip = KindByName(name, FFrontend.UnpackGzip(), kind.Encrypted, kind.Name) == TItemKind::ikGzip;
        return true;
    }
    if (FFrontend.UnpackGzip() && (IsGzFile(name) || IsGzeFile(name))) {
        TGzFileInfo info;
        if (!GetGzFileInfo(source, info)) return false;
        kind.Gzip = true;
        kind.Encrypted = info.Encrypted;
        kind.USize = info.USize;
        kind.Name = RemoveExt(name);
    } else if (IsEncFile(name)) {
        kind.Encrypted = true;
        kind.Name = RemoveExt(name);
    }
    return true;
}

TResultCode TRestoreJob::RestoreBackupFile(const std::string& source, const TBackupKind& kind, TTargetDir* dir,
                                           const std::string& dirPath, const std::string& relDir, bool showProgress,
                                           bool makeFolder, TItemRecord& item) {
    const bool gzip = kind.Gzip;
    bool encrypted = kind.Encrypted;
    std::string name = kind.Name;
    item.Source = source;
    item.Kind = gzip ? TItemKind::ikGzip : encrypted ? TItemKind::ikEncrypted : TItemKind::ikFile;
    item.Encrypted = encrypted;
    const bool encKind = !gzip && encrypted;
    TPasswordQuestion question;
    question.Kind = gzip ? TEncryptedKind::ekGzeFile : TEncryptedKind::ekEncFile;
    question.File = source;
    TResultCode rc = 0;
    FPassword.BeginItem();
    for (;;) {
        if (encrypted && FPassword.Empty() && FKind != TRunKind::rkList) {
            const TPasswordAnswer a = AskPassword(question);
            if (a.Result == TPasswordResult::prCancel) {
                FRun->StopFlag = true;
                FOutcome.Cancelled = true;
            }
            if (a.Result != TPasswordResult::prOK) {
                StateFromAnswer(item, a);
                return 0;
            }
            if (FPassword.Empty()) {
                // No password: the file is taken as it is, under its stored name.
                encrypted = false;
                name += ".enc";
            }
        }
        const std::string rel = JoinRel(relDir, name);
        if (Decides()) item.Target = AddPathDelim(dirPath) + rel;
        // Stopped before this file began: it is not started at all.
        if (!FRestoring) {
            item.State = TItemState::isSkipped;
            item.Cause = TItemCause::icStopped;
            return 0;
        }
        // A plain file read ahead (mode Directory) stands for the look at its turn while it is still
        // the file that was read; otherwise it is looked at and read now, as any other.
        TReadAheadLease early{FRun->Reader, nullptr};
        if (!gzip && !encrypted && Writes()) {
            early.File = FRun->Reader.Take(source);
            if (early.File && !(early.File->Read && SmallFileUnchanged(*early.File))) early.Return();
        }
        // The backup file's own time (a link's, not its target's); the size of what is read.
        TFindData found;
        const bool seen = early.File ? (found = early.File->Entry, true) : GetEntryData(source, false, found);
        const uint32_t sourceTime = FileTimeToUnix(found.LastWriteTime);
        // The worker takes the entry as it was seen here instead of looking again.
        const TSourceEntry entry = seen ? SourceEntryOf(found) : TSourceEntry{};
        if (found.IsLink()) GetEntryData(source, true, found);
        const int64_t sourceSize = static_cast<int64_t>(found.Size);
        item.Size = gzip ? kind.USize : encKind ? std::max<int64_t>(sourceSize - kEncOverhead, 0) : sourceSize;
        item.StoredSize = sourceSize;
        item.Time = sourceTime;
        if (FKind == TRunKind::rkList) {
            item.State = TItemState::isRestored;
            return 0;
        }
        const TOverwriteOptions overwrite = OverwriteOptions();
        int seenAttr = kTargetNotSeen;
        if (dir != nullptr && Decides()) {
            const TOverwriteDecision decision = DecideOverwrite(overwrite, *dir, rel, static_cast<int32_t>(sourceTime));
            item.TargetExists = decision.Exists;
            if (!decision.Write) {
                StateFromDecision(item, decision);
                return 0;
            }
            if (makeFolder && !relDir.empty() && Writes()) dir->MakeDirs(relDir);
            seenAttr = decision.TargetAttr;
        }
        TTargetName target = WorkerTarget(dir, relDir, name);
        target.SeenAttr = seenAttr;
        std::unique_ptr<TCopyThread> worker;
        // A gzip body unpacks to more than it holds.
        const uint32_t buffer = BufferFor(gzip ? sourceSize * 4 : sourceSize);
        if (gzip) worker = std::make_unique<TGUnZipThread>(source, target, EngineForPassword(), buffer);
        else if (encKind)
            worker = std::make_unique<TDecryptThread>(source, target, encrypted ? EngineForPassword() : nullptr, buffer);
        else worker = std::make_unique<TCopyThread>(source, target, buffer);
        worker->SetSourceEntry(entry);
        if (early.File) {
            // Its pending target, made and written ahead, when it is for this very place.
            const bool samePlace = early.File->Dir == dir && relDir.empty() && early.File->Name == name;
            worker->SetSourceData(early.File->Data(), samePlace ? std::move(early.File->Pending) : nullptr);
        }
        // A read-only target is replaced only by the complete new file, never changed before.
        worker->SetOverwrite(overwrite.Protected);
        // A file that moves in one block shows no progress of its own: its two reports would cost two
        // thread hand-offs for a bar that would only flash.
        const bool small = (gzip ? sourceSize * 4 : sourceSize) <= static_cast<int64_t>(buffer);
        const bool oneBlock = !encrypted && small;
        if (FKind == TRunKind::rkPlan) rc = worker->Probe();
        else rc = WaitForWorker(*worker, !oneBlock, showProgress, encKind ? item.Size : -1, small);
        SetSystemError(item, worker->SystemError());
        worker.reset();
        if (encrypted && RetryAfterDecryptFailure(rc, question)) continue;
        break;
    }
    ItemStateFromCode(item, rc);
    // Without the target folder nothing could be written: its reason is the item's.
    if (dir == nullptr && item.State == TItemState::isFailed && item.SystemError == 0)
        SetSystemError(item, FRun->DirError);
    return rc;
}

std::unique_ptr<TZipRead> TRestoreJob::OpenArchive(const std::string& archive) {
    auto zip = std::make_unique<TZipRead>(archive, std::string_view(), 0, static_cast<int>(kWorkerBufSize));
    if (!FPassword.Empty()) zip->InitEncryption(FPassword.Bytes().View(), 0);
    // The frontend learns the bytes done (the window's bar shows none for members). Without a
    // display for them the worker hands no block over to this thread: on a busy machine each
    // hand-off may wait for a core. The wait still pumps the frontend's events, so Stop and Pause
    // reach large members as before.
    if (FFrontend.ShowsItemProgress()) {
        zip->SetOnProgress([this](TFileAction, int64_t count, bool) {
            if (count >= 0) FFrontend.ShowBytes(count, FItemTotal);
        });
    }
    zip->ReadDirectory();
    // A pause pressed before the archive was opened holds its first member from its start, as it
    // holds the next file.
    if (FPaused) zip->Pause();
    return zip;
}

TResultCode TRestoreJob::RestoreMember(TZipRead& zip, size_t index, TItemRecord& item) {
    const TZipEntry& entry = zip.Directory()[index];
    const std::string& m = entry.Name;
    item.Kind = TItemKind::ikMember;
    item.Encrypted = entry.Header.Encrypted();
    item.Archive = zip.ZipName();
    item.Member = m;
    item.Source = AddPathDelim(zip.ZipName()) + m;
    item.Size = entry.Header.USize;
    item.StoredSize = entry.Header.CSize;
    item.Time = DosTimeToUnix(entry.Header.TimeStamp);
    std::string relDir, name;
    SplitPath(m, relDir, name);  // member names are decoded into the system's own delimiter
    if (!entry.Header.NameSafe) {
        ItemStateFromCode(item, sevError + rcUnsafeName + opZip);
        return item.Code;
    }
    if (FKind == TRunKind::rkList) {
        item.State = TItemState::isRestored;
        return 0;
    }
    if (Decides()) item.Target = TargetPath(m);
    if (FRun->MemberTargets.count(m) != 0) {
        // Another member of this run is there already: never replaced by this one.
        ItemStateFromCode(item, sevError + rcExtractFailed + opZip);
        item.Cause = TItemCause::icSameTarget;
        return item.Code;
    }
    const TOverwriteOptions overwrite = OverwriteOptions();
    int seenAttr = kTargetNotSeen;
    if (FRun->Dir && Decides()) {
        if (Writes() && !relDir.empty() && !FRun->Dir->IsDir(relDir)) FRun->Dir->MakeDirs(relDir);
        const TOverwriteDecision decision =
            DecideOverwrite(overwrite, *FRun->Dir, m, static_cast<int32_t>(item.Time));
        item.TargetExists = decision.Exists;
        if (!decision.Write) {
            StateFromDecision(item, decision);
            return 0;
        }
        seenAttr = decision.TargetAttr;
    }
    zip.SetOverwrite(overwrite.Protected);
    // The extraction reports output bytes, or for an encrypted member the bytes of its stored data.
    FItemTotal = item.Encrypted ? entry.Header.CSize : entry.Header.USize;
    TTargetName target = WorkerTarget(FRun->Dir.get(), relDir, name);
    // What was seen at the final name holds for a member extracted at once; a password prompt may
    // come in between for an encrypted one, so there the worker looks again.
    if (!item.Encrypted) target.SeenAttr = seenAttr;
    auto extract = [&]() -> TResultCode {
        try {
            zip.ExtractEntry(index, target, [this] { FFrontend.Pump(); });
            SetSystemError(item, 0);
            return 0;
        } catch (const EZipError& e) {
            SetSystemError(item, e.SystemError());
            return e.ZipError();
        }
    };
    if (!FRestoring) {
        item.State = TItemState::isSkipped;
        item.Cause = TItemCause::icStopped;
        return 0;
    }
    TResultCode rc = 0;
    if (!item.Encrypted) {
        rc = extract();
        ItemStateFromCode(item, rc);
        if (!FRun->Dir && item.State == TItemState::isFailed && item.SystemError == 0)
            SetSystemError(item, FRun->DirError);
        if (rc == 0 || SeverityOf(rc) == sevWarning) FRun->MemberTargets.insert(m);  // the file is in place
        return rc;
    }
    TPasswordQuestion question;
    question.Kind = TEncryptedKind::ekMember;
    question.File = item.Source;
    question.Archive = item.Archive;
    question.Member = m;
    FPassword.BeginItem();
    for (;;) {
        if (FPassword.Empty()) {
            const TPasswordAnswer a = AskPassword(question);
            if (a.Result == TPasswordResult::prCancel) {
                FRun->StopFlag = true;
                FOutcome.Cancelled = true;
            }
            if (a.Result != TPasswordResult::prOK) {
                StateFromAnswer(item, a);
                return 0;
            }
        }
        if (!FRestoring) {
            item.State = TItemState::isSkipped;
            item.Cause = TItemCause::icStopped;
            return 0;
        }
        zip.InitEncryption(FPassword.Bytes().View(), 0);
        rc = extract();
        if (RetryAfterDecryptFailure(rc, question)) continue;
        break;
    }
    ItemStateFromCode(item, rc);
    if (!FRun->Dir && item.State == TItemState::isFailed && item.SystemError == 0) SetSystemError(item, FRun->DirError);
    if (rc == 0 || SeverityOf(rc) == sevWarning) FRun->MemberTargets.insert(m);
    return rc;
}

}  // namespace qv
