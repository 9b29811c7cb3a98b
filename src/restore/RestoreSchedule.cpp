// Mode From schedule: the newest copy of every file of the matching backup sets whose time lies
// before the end of the reference day.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>

#include "core/DisplayText.h"
#include "core/Translate.h"
#include "core/FileSystem.h"
#include "core/SystemError.h"
#include "restore/RestoreJob.h"
#include "restore/RestoreRun.h"
#include "restore/RestoreTexts.h"
#include "restore/ScheduleScan.h"
#include "transfer/ExtFileTools.h"

namespace qv {

namespace {

// The backup set (and drive folder) of a start folder, below the base folder.
std::string SetOf(const std::string& start, const std::string& base) {
    // substr throws when its start lies past the end, so the offset is capped and a start folder
    // shorter than the base gives an empty name. With base "/b/" and start "/b/BD2/C/" the rest is
    // "BD2/C/", which the loop below trims to "BD2/C".
    std::string set = start.substr(std::min(base.size(), start.size()));
    while (!set.empty() && set.back() == PathDelim) set.pop_back();
    return set;
}

}  // namespace

// The scan fills the candidate list, the list is checked and, for a writing run, confirmed, then
// the candidates are taken one by one. Refusals before BeginRun simply return; after it each way
// out passes through CloseRun, and a new early return must do the same.
void TRestoreJob::RestoreFromSchedule() {
    const std::string selected = FFrontend.SelectedFolder();
    if (selected.empty()) {
        FFrontend.Error(MakeMessage(TMessageId::miNoSourceSelected, Translate(texts::kNoSourceSelected)),
                        TBoxPlace::bpAtButton);
        FOutcome.Refused = true;
        return;
    }
    // A target inside the base folder would be scanned by a later run as a backup set.
    if (Decides() && TargetInsideSource(selected)) return;
    if (!TakeTarget(true)) return;
    BeginRun();

    TCandidateList list;
    // Must come before the scan: the list stores sizes in step with its entries, and only while
    // this is on.
    if (FKind == TRunKind::rkList) list.KeepSizes();
    const TCalendarDay day = FFrontend.ReferenceDate();
    TScanOptions options;
    options.Limit = DayLimit(day.Year, day.Month, day.Day);
    options.SetMask = FFrontend.SetMask();
    options.DriveMask = FFrontend.DriveMask();
    const std::string source = AddPathDelim(selected);

    FFrontend.ShowFile(Translate(texts::kSearching));
    FFrontend.ShowBusy(true);
    {
        // A base folder that cannot be listed finds nothing, and says why.
        std::vector<TFindData> sets;
        // This listing serves only to record the error, as CollectCandidates lists the folder
        // again and ignores the result. The run is not ended here; the empty-list branch below
        // closes it.
        if (const int err = ListFolder(source, sets, TEntryData::edKind); err != 0) {
            EndFolderFailure(selected, IsNoEntryError(err) ? TItemCause::icNotFound : TItemCause::icFolderUnreadable, err);
        }
    }
    // The scan lets the frontend process its events now and then, so a long scan can be stopped.
    auto lastPump = std::chrono::steady_clock::now();
    // Events are pumped at most once in 20 ms, since the scan asks this for each folder. The flag
    // is read after the pump, so a stop made by an event handler counts in the same call.
    auto keepGoing = [this, &lastPump] {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastPump >= std::chrono::milliseconds(20)) {
            lastPump = now;
            FFrontend.Pump();
        }
        return FRestoring;
    };
    CollectCandidates(source, options, list, keepGoing, [this] { PauseWait(); });
    FFrontend.ShowBusy(false);

    const size_t n = list.Count();
    FOutcome.Candidates = static_cast<unsigned>(n);
    if (n == 0) {
        // After a stop an empty list proves nothing, so no message is shown.
        if (FRestoring)
            FFrontend.Error(MakeMessage(TMessageId::miNoFilesFound, Translate(texts::kNoFilesFound), selected),
                            TBoxPlace::bpAtButton);
        CloseRun();
        return;
    }
    // A stopped scan leaves a partial list, in which a newer copy from a later set may be absent.
    // Restoring from it could bring back old versions, so nothing is restored.
    if (!FRestoring) {
        CloseRun();
        return;
    }
    if (FKind == TRunKind::rkList) {
        ListSchedule(list, source);
        TRunSummary summary;
        summary.Candidates = static_cast<unsigned>(n);
        SummariseLook(std::move(summary));
        CloseRun();
        return;
    }
    // The question is about writing: a run that only looks goes on.
    if (Writes() && !FFrontend.Confirm(MakeMessage(TMessageId::miStartSchedule, FormatText(Translate(texts::kFilesFound), n),
                                                selected, std::string(), n))) {
        FOutcome.Declined = true;
        CloseRun();
        return;
    }

    int64_t totalSize = 0, copiedSize = 0;
    size_t ahead = 0;
    // Keys that differ only in case are one candidate already; their folders become one as well.
    TFolderSpelling folders;
    for (size_t i = 0; i < n; ++i) {
        std::string k(list.Key(i));
        const std::string s = list.FullPath(i);
        FFrontend.ShowFile(k);
        FeedAhead(ahead, i, n, [&](size_t j) { return ExpectBackupFile(list.FullPath(j), std::string(list.Key(j))); });
        TResultCode rc = 0;
        TItemRecord item;
        item.Source = s;
        item.Set = SetOf(list.StartFolder(i), source);
        TBackupKind kind;
        int64_t size = 0;
        const bool headerRead = ClassifyBackupFile(s, k, kind);
        // An unreadable header does not end the run: the item bypasses the restore call but still
        // reaches EndItem and, unless a stop came, the error list.
        if (!headerRead) {
            // Not restored; its size is unknown and counts as nothing.
            rc = sevInfo + rcReadFailed + opGzip;
            item.State = TItemState::isFailed;
            item.Kind = TItemKind::ikGzip;
            item.Cause = TItemCause::icGzipHeader;
            item.Code = rc;
        } else if (kind.Gzip) {
            size = kind.USize;
        } else {
            size = static_cast<int64_t>(GetFileSize64(s));
            if (kind.Encrypted) size -= kEncOverhead;
        }
        totalSize += size;
        if (headerRead) {
            // The bar stays short of 100 until the loop is over: with n = 4, i = 0 gives -1, shown
            // as 0, and i = 3 gives 74.
            const double pos = std::nearbyint(static_cast<double>(i) * 100.0 / static_cast<double>(n) - 1.0);
            FFrontend.ShowProgress(pos < 0 ? 0 : static_cast<int>(pos));
            // The stored relative path is split because its folder part goes through Spell, while
            // RestoreBackupFile gets the bare name.
            std::string relDir, name;
            SplitPath(kind.Name, relDir, name);
            kind.Name = name;
            rc = RestoreBackupFile(s, kind, FRun->Dir.get(), FTarget, folders.Spell(relDir), false, true, item);
            item.Size = size;
            if (item.State == TItemState::isRestored) {
                ++FRun->Copied;
                copiedSize += size;
            }
        }
        // The order matters: the record is handed over before the stop test, so an interrupted
        // item is still reported, but the break comes before AddError, so it is not added as an
        // error.
        EndItem(item);
        PauseWait();
        if (StopRequested()) break;
        if (rc != 0) FRun->AddError(s, rc);
    }
    // After a stop this covers only the items taken up, while the candidate count stays the full
    // n.
    FOutcome.TotalSize = totalSize;
    FOutcome.CopiedSize = copiedSize;
    FFrontend.ShowProgress(100);
    if (!Writes()) {
        TRunSummary summary;
        summary.Candidates = static_cast<unsigned>(n);
        summary.CopiedSize = copiedSize;
        summary.TotalSize = totalSize;
        SummariseLook(std::move(summary));
        CloseRun();
        return;
    }
    FlushTarget();
    std::string format = Translate(texts::kScheduleCopied);
    std::string text;
    if (FRun->Errors > 0)
        text = FormatText(format + Translate(texts::kJoin) + Translate(texts::kErrors), FRun->Copied,
                          static_cast<unsigned>(n), FormatSize(copiedSize), FormatSize(totalSize), FRun->Errors);
    else
        text = FormatText(format, FRun->Copied, static_cast<unsigned>(n), FormatSize(copiedSize), FormatSize(totalSize));
    TRunSummary summary;
    summary.Info = text;
    summary.Candidates = static_cast<unsigned>(n);
    summary.CopiedSize = copiedSize;
    summary.TotalSize = totalSize;
    Summarise(std::move(summary));
    CloseRun();
}

// Opens no file: path, time and stored size come from the scan, and the kind is told from the
// name.
void TRestoreJob::ListSchedule(const TCandidateList& list, const std::string& base) {
    const bool unpack = FFrontend.UnpackGzip();
    for (size_t i = 0; i < list.Count(); ++i) {
        if (StopRequested()) break;
        TItemRecord item;
        item.Source = list.FullPath(i);
        item.Set = SetOf(list.StartFolder(i), base);
        std::string name;
        item.Kind = KindByName(std::string(list.Key(i)), unpack, item.Encrypted, name);
        item.Time = list.TimeStamp(i);
        item.StoredSize = list.Size(i);
        // The scan does not know a gzip file's unpacked size, so Size stays -1 there. An encrypted
        // file shorter than the overhead is held at 0, as a negative size would read as unknown.
        if (item.Kind != TItemKind::ikGzip)
            item.Size = item.Encrypted ? std::max<int64_t>(item.StoredSize - kEncOverhead, 0) : item.StoredSize;
        item.State = TItemState::isRestored;
        ++FRun->Copied;
        EndItem(item);
    }
}

}  // namespace qv
