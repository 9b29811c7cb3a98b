#pragma once
// The restore job: one run at a time in one of three modes (selected files, a directory tree, the
// newest copies from scheduled backups), driven from one thread. Every file is restored by a worker
// of the transfer layer while the job keeps the frontend's events going, so Stop and Pause act.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Progress.h"
#include "core/ResultCodes.h"
#include "restore/Frontend.h"
#include "restore/Overwrite.h"
#include "restore/PasswordBytes.h"

namespace qv {

class TCandidateList;
class TCopyThread;
class TEncryption;
struct TTargetName;
struct TBackupKind;
class TTargetDir;
struct TFindData;
class TZipRead;
struct TZipEntry;

// How the last run ended, for callers that need more than what the frontend was shown.
struct TRunOutcome {
    bool Started = false;    // the target questions were answered and the run began
    bool Declined = false;   // a question was answered No (create target, non-empty target, start)
    bool Refused = false;    // the run was refused (target inside the source, nothing selected)
    bool Cancelled = false;  // a password prompt was cancelled
    bool Stopped = false;    // Stop was pressed
    unsigned Copied = 0;
    unsigned Errors = 0;     // counted errors (the summary's number)
    unsigned Failed = 0;     // every failed file, also one shown at once in an error box
    TItemCounts Items;       // the run's item records by state (see TItemRecord)
    unsigned Candidates = 0; // mode From schedule
    int64_t CopiedSize = 0;  // mode From schedule
    int64_t TotalSize = 0;   // mode From schedule
    std::vector<std::string> ErrorList;
    std::string Summary;     // the summary text shown (empty when none)
    TRunKind Kind = TRunKind::rkRestore;
};

class TRestoreJob {
public:
    explicit TRestoreJob(TRestoreFrontend& frontend);
    ~TRestoreJob();
    TRestoreJob(const TRestoreJob&) = delete;
    TRestoreJob& operator=(const TRestoreJob&) = delete;

    // Title of the password prompt and of the summary (the window's caption).
    void SetCaption(std::string caption) { FCaption = std::move(caption); }
    const std::string& Caption() const { return FCaption; }
    // Code page of typed passwords (default Windows-1252).
    void SetPasswordCodePage(std::string codePage) { FPassword.SetCodePage(std::move(codePage)); }
    // The target directory of the last run (setting "Target"); replaced by the target text at a start.
    void SetTarget(std::string target) { FTarget = std::move(target); }
    const std::string& Target() const { return FTarget; }

    // The Start/Stop button: starts a run (returning when it has ended) or stops the active one.
    void StartOrStop();
    // Runs one whole run in the frontend's mode. False, doing nothing, while a run is in progress
    // (also a stopped one that has not ended yet).
    //
    // A run of another kind (see TRunKind) walks the same sources in the same order, with the same
    // classification, password prompts and decisions as a restore, and writes nothing:
    // - rkVerify reads every file as its worker would and discards the data. In mode Files each
    //   selected path may also be a folder, an archive or a folder inside one (all below it is
    //   checked); mode From schedule checks the copies a restore would take. No target is read.
    // - rkPlan makes every decision (see TItemRecord: what the restore would do) and stops each worker
    //   before its first data block (TCopyThread::Probe); the target folder is neither asked about
    //   nor created.
    // - rkList names the items without reading them (kind by the name, sizes and times from the
    //   folder entries and the archive's directory) and asks nothing.
    bool Start(TRunKind kind = TRunKind::rkRestore);
    // Stops the active run: the running worker or member extraction is cancelled (after a pause it
    // is released first) and the run ends at its next check.
    void Stop();
    // The Pause/Continue button.
    void TogglePause();
    void Pause();
    void Continue();

    bool Restoring() const { return FRestoring; }
    // The kind of the run in progress, or of the last one.
    TRunKind Kind() const { return FKind; }
    bool Paused() const { return FPaused; }
    // Inside Start (also while a stopped run winds down).
    bool InRun() const { return FInRun; }

    const TRunOutcome& LastRun() const { return FOutcome; }

    // The progress handler of the worker being waited for: a negative count announces the total.
    void ShowProgress(TFileAction action, int64_t count, bool speedLimit);

private:
    struct TRun;  // counters, stop flag, target folder of one run

    // Run frame.
    bool TakeTarget(bool askNotEmpty);
    bool TargetInsideSource(const std::string& source);
    void SetRunning(bool running);
    bool BeginRun();
    // The summary with the run's counts; `summary` brings Info and the mode's own facts.
    void Summarise(TRunSummary summary);
    // The summary of the files and folder modes: files copied, and the errors when there were any;
    // for a run that writes nothing, its own summary.
    void SummariseCopied();
    // The summary of a verify, a plan or a list (Info from the run's counts).
    void SummariseLook(TRunSummary summary);
    // The run writes files (a restore), or only looks (verify, plan, list).
    bool Writes() const { return FKind == TRunKind::rkRestore; }
    // The run decides about targets (restore and plan).
    bool Decides() const { return FKind == TRunKind::rkRestore || FKind == TRunKind::rkPlan; }
    // How a worker of this run treats its target.
    TTargetName WorkerTarget(TTargetDir* dir, const std::string& relDir, const std::string& name) const;
    // Before the summary: what the run wrote is flushed to disk; a failure is an error of the run.
    void FlushTarget();
    void CloseRun();
    void CloseRunIdle();

    // Waits.
    // Runs the worker and waits for it. With `reports` its progress reaches the frontend as bytes
    // of `total` (-1 unknown, or as the worker announces it) and, with `showProgress`, on the bar.
    // A `small` file (one block) runs on this thread unless the run is paused.
    TResultCode WaitForWorker(TCopyThread& worker, bool reports, bool showProgress, int64_t total, bool small);
    void PauseWait();
    bool StopRequested() const;

    // Building blocks.
    TPasswordAnswer AskPassword(TPasswordQuestion& question);
    // After a decryption failure: true when the file is to be tried again, with the other byte form of
    // the password or, that failing, after asking once more with the second prompt.
    bool RetryAfterDecryptFailure(TResultCode rc, TPasswordQuestion& question);
    TEncryption* EngineForPassword();
    // Key derivation ahead of the restore (see transfer/KeyLookAhead.h), in the run's order: the
    // items after `current` of a list of `count` are handed to `expect` a few at a time (see
    // kKeysAhead); `expect` queues an item's key or passes over it, and returns false while it
    // cannot yet (no password known). `next` keeps how far the list has been fed.
    template <class Expect>
    void FeedAhead(size_t& next, size_t current, size_t count, Expect expect);
    // `expect` for a backup file named `name` at `path`.
    bool ExpectBackupFile(const std::string& path, const std::string& name);
    // The kind and target name of a backup file by its name `name` (and gzip header, which a list
    // does not read); false when its gzip header cannot be read.
    bool ClassifyBackupFile(const std::string& source, const std::string& name, TBackupKind& kind);
    // Restores one backup file into `dir` (the target folder, or a folder below it opened without
    // links; null: the target could not be opened and the worker fails; `dirPath` is its path) below
    // `relDir`. Fills the item's record; returns the result code for the error list (0 for a file not
    // restored).
    TResultCode RestoreBackupFile(const std::string& source, const TBackupKind& kind, TTargetDir* dir,
                                  const std::string& dirPath, const std::string& relDir, bool showProgress,
                                  bool makeFolder, TItemRecord& item);
    std::unique_ptr<TZipRead> OpenArchive(const std::string& archive);
    // Restores the member `index`; fills its record and returns its result code.
    TResultCode RestoreMember(TZipRead& zip, size_t index, TItemRecord& item);
    TOverwriteOptions OverwriteOptions();
    // The item's end: its state from its code, then counted and handed to the frontend.
    void EndItem(TItemRecord& item);
    // A folder that could not be restored at all (missing, unreadable, a link): a failed record.
    void EndFolderFailure(const std::string& folder, TItemCause cause, int err = 0);
    // A failure with a system error number: its text beside it.
    static void SetSystemError(TItemRecord& item, int err);
    std::string TargetPath(const std::string& rel) const;

    // One selected path of mode Files: a backup file, or a member of an archive (several when the
    // archive holds the name more than once). Each ends with its record; the result code is the one
    // for the error list.
    TResultCode SelectedFile(const std::string& path);
    TResultCode SelectedMember(const std::string& path, const std::string& archive, const std::string& member);
    // A verify of mode Files also takes a folder, an archive or a folder inside one: everything below
    // it is checked. False when `path` is none of these.
    bool CheckWholeSource(const std::string& path);

    // The modes.
    void RestoreSelectedFiles();
    void RestoreDirectory();
    // `after`: the folder (below `root`) the run goes to once this one and its subfolders are
    // done; null when none.
    void RestoreFolder(const std::string& root, const std::string& rel, const std::string* after = nullptr);
    // Queues the small plain files among entries [from, limit) of a folder for reading ahead, with
    // their targets in `dir` (null: only read); returns where it stopped.
    size_t QueueReadAhead(const std::string& prefix, const std::vector<TFindData>& entries, size_t from,
                          size_t limit, const TTargetDir* dir);
    // Lists the folder the run goes to next and queues its first files for reading ahead.
    void ListAhead(const std::string& folder);
    // Gives the key look-ahead the first files of the folder listed ahead, once every file of the
    // current folder has been given to it and `left` of them are still to be restored.
    void FeedKeysOfNextFolder(size_t left);
    // `expect` of the key look-ahead for an entry of a folder listing (folders pass over).
    bool ExpectEntry(const std::string& prefix, const TFindData& f);
    void RestoreZipFolder(const std::string& archive, const std::string& prefix);
    void RestoreFromSchedule();
    // Mode From schedule for a list: the candidates as the scan found them.
    void ListSchedule(const TCandidateList& list, const std::string& base);

    TRestoreFrontend& FFrontend;
    std::string FCaption = "QvRestore";
    std::string FTarget;
    TRunPassword FPassword;
    std::unique_ptr<TEncryption> FDecryption;
    TSecretBytes FDecryptionBytes;  // the password bytes FDecryption was made from
    TCopyThread* FCopyThread = nullptr;
    TZipRead* FRZip = nullptr;
    int64_t FSize = 0;
    int64_t FItemTotal = -1;  // bytes of the item being restored, as ShowBytes reports them
    bool FPaused = false;
    bool FRestoring = false;
    bool FInRun = false;
    bool FStatusShown = false;
    TRunKind FKind = TRunKind::rkRestore;
    std::unique_ptr<TRun> FRun;
    TRunOutcome FOutcome;
};

}  // namespace qv
