// Mode Directory: everything below a backup folder, an archive or a folder inside an archive,
// keeping the folder structure.

#include "core/CaseFold.h"
#include "core/ResultText.h"
#include "core/SystemError.h"
#include "core/TargetDir.h"
#include "core/Translate.h"
#include "core/FileSystem.h"
#include "restore/RestoreJob.h"
#include "restore/RestoreRun.h"
#include "restore/RestoreTexts.h"
#include "restore/ZipPath.h"
#include "transfer/ExtFileTools.h"

namespace qv {

void TRestoreJob::RestoreDirectory() {
    const std::string selected = FFrontend.SelectedFolder();
    if (selected.empty()) {
        FFrontend.Error(MakeMessage(TMessageId::miNoSourceSelected, Translate(texts::kNoSourceSelected)),
                        TBoxPlace::bpAtButton);
        FOutcome.Refused = true;
        return;
    }
    std::string archive = selected, prefix;
    const bool inArchive = SplitZipPathOnDisk(archive, prefix);
    // A target inside the folder being restored would be walked into again and again.
    if (!inArchive && Decides() && TargetInsideSource(selected)) return;
    if (!TakeTarget(true)) return;
    BeginRun();
    if (inArchive) RestoreZipFolder(archive, prefix);
    else RestoreFolder(selected, "");
    SummariseCopied();
    CloseRun();
}

void TRestoreJob::RestoreFolder(const std::string& root, const std::string& rel, const std::string* after) {
    const std::string folder = rel.empty() ? root : AddPathDelim(root) + rel;
    // A folder link is neither restored nor entered, also when it is the selected folder itself.
    {
        std::string bare = folder;
        while (bare.size() > 1 && bare.back() == PathDelim) bare.pop_back();
        if (IsReparseDir(bare, false)) {
            // The folder asked for: not restored, and said so.
            if (rel.empty()) EndFolderFailure(folder, TItemCause::icFolderLink);
            return;
        }
    }
    // A restore writes the folder's files through the folder opened once (without links), not by
    // walking down from the target for every file. A plan makes no folder and looks from the target
    // folder itself; a verify and a list have no target.
    std::unique_ptr<TTargetDir> sub;
    int dirError = FRun->DirError;
    TTargetDir* dir = nullptr;
    std::string relDir;
    if (Writes()) {
        if (FRun->Dir && !rel.empty() && !FRun->Dir->IsDir(rel)) FRun->Dir->MakeDirs(rel);
        if (FRun->Dir && !rel.empty()) sub = FRun->Dir->OpenSub(rel, dirError);
        dir = rel.empty() ? FRun->Dir.get() : sub.get();
    } else if (FKind == TRunKind::rkPlan) {
        dir = FRun->Dir.get();
        relDir = rel;
    }
    std::vector<TFindData> entries;
    // Listed already while the folder before it was restored (its first files are being read).
    size_t fed = 0;
    size_t ahead = 0;  // how far the key look-ahead has been fed
    const bool listedAhead = !FRun->AheadFolder.empty() && FRun->AheadFolder == folder;
    if (listedAhead) {
        entries = std::move(FRun->AheadEntries);
        fed = FRun->AheadFed;
        ahead = FRun->AheadKeysFed;
    }
    FRun->AheadFolder.clear();
    FRun->AheadEntries.clear();
    FRun->AheadKeysFed = 0;
    if (listedAhead) {
    } else if (const int err = ListFolder(folder, entries, TEntryData::edKind); err != 0) {
        // Nothing below it can be restored: an error of its own, which the window's list leaves out.
        EndFolderFailure(folder, rel.empty() && IsNoEntryError(err) ? TItemCause::icNotFound : TItemCause::icFolderUnreadable,
                         err);
        return;
    }
    const std::string prefix = AddPathDelim(folder);
    const std::string dirPath = rel.empty() || !Writes() ? FTarget : TargetPath(rel);
    // Files first, in the order the file system lists them.
    // A restore reads its small plain files on a second thread, a window ahead of the one written,
    // and writes them into their pending targets there.
    const bool readAhead = Writes() && dir != nullptr;
    // Nothing made ahead for this folder outlives it; after a Stop nothing read ahead is kept.
    struct TDropReadAhead {
        TRestoreJob& Job;
        const TTargetDir* Dir;
        ~TDropReadAhead() {
            Job.FRun->Reader.Release(Dir);
            if (Job.StopRequested()) Job.FRun->Reader.Clear();
        }
    } dropReadAhead{*this, dir};
    bool nextQueued = false;
    auto feedReader = [&](size_t i) {
        if (!readAhead || fed >= i + kReadAheadFiles / 2) return;
        if (fed < entries.size()) fed = QueueReadAhead(prefix, entries, std::max(fed, i), i + kReadAheadFiles, dir);
        // The last files of this folder are queued: the first ones of the folder the run goes to
        // next follow them, so the reader does not wait for the run there.
        if (fed >= entries.size() && !nextQueued) {
            nextQueued = true;
            const auto sub = std::find_if(entries.begin(), entries.end(), [](const TFindData& f) { return f.IsDir(); });
            if (sub != entries.end()) ListAhead(AddPathDelim(folder) + sub->Name);
            else if (after != nullptr) ListAhead(AddPathDelim(root) + *after);
        }
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        const TFindData& e = entries[i];
        if (!FRestoring) break;
        PauseWait();
        if (e.IsDir() || e.LinkToDir) continue;
        feedReader(i);
        FeedAhead(ahead, i, entries.size(), [&](size_t j) { return ExpectEntry(prefix, entries[j]); });
        if (ahead >= entries.size()) FeedKeysOfNextFolder(entries.size() - 1 - i);
        const std::string b = prefix + e.Name;
        FFrontend.ShowFile(b);
        TResultCode rc = 0;
        TItemRecord item;
        item.Source = b;
        TBackupKind kind;
        if (!ClassifyBackupFile(b, e.Name, kind)) {
            FRun->AddLine(Translate(texts::kErrorGzHeader) + b);
            item.State = TItemState::isFailed;
            item.Kind = TItemKind::ikGzip;
            item.Cause = TItemCause::icGzipHeader;
            EndItem(item);
            continue;
        }
        rc = RestoreBackupFile(b, kind, dir, dirPath, relDir, true, false, item);
        if (item.State == TItemState::isRestored) ++FRun->Copied;
        // Its target folder could not be reached: that is the reason.
        if (dir == nullptr && item.State == TItemState::isFailed && item.SystemError == 0) SetSystemError(item, dirError);
        EndItem(item);
        if (FRun->StopFlag) break;
        if (rc != 0) FRun->AddError(b, rc);
    }
    if (StopRequested()) return;
    // Then the subfolders, depth first.
    for (size_t k = 0; k < entries.size(); ++k) {
        const TFindData& e = entries[k];
        if (!FRestoring || FRun->StopFlag) return;
        if (!e.IsDir()) continue;
        // Where the run goes once this subfolder is done: the next subfolder here, or where it goes
        // after this folder.
        std::string next;
        const std::string* afterSub = after;
        const auto later = std::find_if(entries.begin() + static_cast<std::ptrdiff_t>(k) + 1, entries.end(),
                                        [](const TFindData& f) { return f.IsDir(); });
        if (later != entries.end()) {
            next = rel.empty() ? later->Name : rel + PathDelim + later->Name;
            afterSub = &next;
        }
        // A name found on disk is the file system's own; the target folder keeps it below the target.
        RestoreFolder(root, rel.empty() ? e.Name : rel + PathDelim + e.Name, afterSub);
    }
}

size_t TRestoreJob::QueueReadAhead(const std::string& prefix, const std::vector<TFindData>& entries, size_t from,
                                   size_t limit, const TTargetDir* dir) {
    const size_t end = std::min(entries.size(), limit);
    std::vector<TSmallReadAhead::TItem> items;
    for (size_t j = from; j < end; ++j) {
        const TFindData& f = entries[j];
        bool encrypted = false;
        std::string restored;
        if (f.IsRegular() && !f.LinkToDir &&
            KindByName(f.Name, FFrontend.UnpackGzip(), encrypted, restored) == TItemKind::ikFile)
            items.push_back({prefix + f.Name, dir, restored});
    }
    FRun->Reader.Expect(std::move(items));
    return end;
}

void TRestoreJob::FeedKeysOfNextFolder(size_t left) {
    // The keys of this folder's last files are on their way: those of the folder the run goes to
    // next follow them, within the same window, so that the helper does not go idle (and lose its
    // core on a busy machine) at every change of folder.
    if (FRun->AheadFolder.empty() || left >= kKeysAhead) return;
    const std::string prefix = AddPathDelim(FRun->AheadFolder);
    const std::vector<TFindData>& next = FRun->AheadEntries;
    const size_t end = std::min(next.size(), kKeysAhead - left);
    for (size_t& j = FRun->AheadKeysFed; j < end; ++j)
        if (!ExpectEntry(prefix, next[j])) return;
}

bool TRestoreJob::ExpectEntry(const std::string& prefix, const TFindData& f) {
    return f.IsDir() || f.LinkToDir || ExpectBackupFile(prefix + f.Name, f.Name);
}

void TRestoreJob::ListAhead(const std::string& folder) {
    // A folder that cannot be listed now is listed again when the run gets there, and its error
    // reported then.
    std::vector<TFindData> entries;
    if (ListFolder(folder, entries, TEntryData::edKind) != 0) return;
    // Its target folder is not opened yet: these few are only read.
    FRun->AheadFed = QueueReadAhead(AddPathDelim(folder), entries, 0, kFilesListedAhead, nullptr);
    FRun->AheadFolder = folder;
    FRun->AheadEntries = std::move(entries);
    FRun->AheadKeysFed = 0;
}

void TRestoreJob::RestoreZipFolder(const std::string& archive, const std::string& prefix) {
    // The archive itself, or the folder inside it, as an item when it cannot be restored at all.
    TItemRecord whole;
    whole.Kind = TItemKind::ikFolder;
    whole.Source = prefix.empty() ? archive : AddPathDelim(archive) + prefix;
    whole.Archive = archive;
    whole.Member = prefix;
    std::unique_ptr<TZipRead> zip;
    try {
        zip = OpenArchive(archive);
    } catch (const EZipError& e) {
        // An archive that cannot be read is reported like a member and the summary follows.
        FRun->AddError(prefix.empty() ? archive : archive + ":" + prefix, e.ZipError());
        SetSystemError(whole, e.SystemError());
        ItemStateFromCode(whole, e.ZipError());
        EndItem(whole);
        return;
    }
    FRZip = zip.get();
    bool anyTaken = false;
    const auto& dir = zip->Directory();
    size_t ahead = 0;
    for (size_t i = 0; i < dir.size(); ++i) {
        PauseWait();
        const TZipEntry& entry = dir[i];
        const std::string& m = entry.Name;
        const bool taken = prefix.empty() || StartsWithText(m, prefix);
        anyTaken = anyTaken || taken;
        if (entry.Header.IsDir) {
            // A folder entry makes its folder when the whole archive or folder is restored (a plan
            // checks that it could).
            if (taken && FRun->Dir && Decides()) {
                try {
                    zip->CreateFolderEntry(i, *FRun->Dir, m, !Writes());
                } catch (const EZipError& e) {
                    FRun->AddError(archive + ":" + m, e.ZipError());
                    TItemRecord item;
                    item.Kind = TItemKind::ikFolder;
                    item.Source = AddPathDelim(archive) + m;
                    item.Archive = archive;
                    item.Member = m;
                    item.Target = TargetPath(m);
                    SetSystemError(item, e.SystemError());
                    ItemStateFromCode(item, e.ZipError());
                    EndItem(item);
                }
            }
            if (StopRequested()) break;
            continue;
        }
        FFrontend.ShowFile(m);
        TResultCode rc = 0;
        if (taken) {
            FeedAhead(ahead, i, dir.size(), [&](size_t j) {
                if (!zip->HasEncryption()) return false;
                if (!dir[j].Header.IsDir && (prefix.empty() || StartsWithText(dir[j].Name, prefix)))
                    zip->ExpectEntry(j, FRun->Ahead);
                return true;
            });
            TItemRecord item;
            rc = RestoreMember(*zip, i, item);
            if (item.State == TItemState::isRestored) ++FRun->Copied;
            EndItem(item);
        }
        if (StopRequested()) break;
        if (rc != 0) FRun->AddError(archive + ":" + m, rc);
    }
    FRZip = nullptr;
    if (!anyTaken && !prefix.empty()) {
        // A folder the archive does not hold: nothing was asked for that could be done.
        whole.State = TItemState::isFailed;
        whole.Cause = TItemCause::icNotInArchive;
        EndItem(whole);
    }
}

}  // namespace qv
