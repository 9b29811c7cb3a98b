// Mode Directory: everything below a backup folder, an archive or a folder inside an archive,
// keeping the folder structure.
#include "core/CaseFold.h"
#include "core/ResultText.h"
#include "core/SafeName.h"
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
        FFrontend.Error(Translate(texts::kNoSourceSelected), TBoxPlace::bpAtButton);
        FOutcome.Refused = true;
        return;
    }
    std::string archive = selected, prefix;
    const bool inArchive = SplitZipPathOnDisk(archive, prefix);
    // A target inside the folder being restored would be walked into again and again.
    if (!inArchive && TargetInsideSource(selected)) return;
    if (!TakeTarget(true)) return;
    BeginRun();
    if (inArchive) RestoreZipFolder(archive, prefix);
    else RestoreFolder(selected, "");
    SummariseCopied();
    CloseRun();
}

void TRestoreJob::RestoreFolder(const std::string& root, const std::string& rel) {
    const std::string folder = rel.empty() ? root : AddPathDelim(root) + rel;
    // A folder link is neither restored nor entered, also when it is the selected folder itself.
    {
        std::string bare = folder;
        while (bare.size() > 1 && bare.back() == PathDelim) bare.pop_back();
        if (IsReparseDir(bare, false)) return;
    }
    if (FRun->Dir && !rel.empty() && !FRun->Dir->IsDir(rel)) FRun->Dir->MakeDirs(rel);
    // The folder's files are written through the folder opened once (without links), not by
    // walking down from the target for every file.
    std::unique_ptr<TTargetDir> sub;
    if (FRun->Dir && !rel.empty()) {
        int err = 0;
        sub = FRun->Dir->OpenSub(rel, err);
    }
    TTargetDir* dir = rel.empty() ? FRun->Dir.get() : sub.get();
    std::vector<TFindData> entries;
    ListFolder(folder, entries, TEntryData::edKind);
    const std::string prefix = AddPathDelim(folder);
    const bool unpack = FFrontend.UnpackGzip();
    // Files first, in the order the file system lists them.
    for (const TFindData& e : entries) {
        if (!FRestoring) break;
        PauseWait();
        if (e.IsDir() || e.LinkToDir) continue;
        const std::string b = prefix + e.Name;
        FFrontend.ShowFile(b);
        TResultCode rc = 0;
        bool gzip = false, encrypted = false;
        std::string name = e.Name;
        if (unpack && (IsGzFile(e.Name) || IsGzeFile(e.Name))) {
            TGzFileInfo info;
            if (!GetGzFileInfo(b, info)) {
                FRun->AddLine(Translate(texts::kErrorGzHeader) + b);
                continue;
            }
            gzip = true;
            encrypted = info.Encrypted;
            name = RemoveExt(e.Name);
        } else if (IsEncFile(e.Name)) {
            encrypted = true;
            name = RemoveExt(e.Name);
        }
        bool copied = false;
        rc = RestoreBackupFile(b, gzip, encrypted, dir, "", name, b, true, false, copied);
        if (copied) ++FRun->Copied;
        if (FRun->StopFlag) return;
        if (rc != 0) FRun->AddError(b, rc);
    }
    if (StopRequested()) return;
    // Then the subfolders, depth first.
    for (const TFindData& e : entries) {
        if (!FRestoring || FRun->StopFlag) return;
        if (!e.IsDir()) continue;
        const std::string sub = rel.empty() ? e.Name : rel + PathDelim + e.Name;
        if (!IsSafeRelativePath(sub) || e.Name.find('\\') != std::string::npos) {
            // A folder name that cannot be reproduced safely below the target.
            FRun->AddError(prefix + e.Name, sevError + rcUnsafeName + opCopy);
            continue;
        }
        RestoreFolder(root, sub);
    }
}

void TRestoreJob::RestoreZipFolder(const std::string& archive, const std::string& prefix) {
    std::unique_ptr<TZipRead> zip;
    try {
        zip = OpenArchive(archive);
    } catch (const EZipError& e) {
        // An archive that cannot be read is reported like a member and the summary follows.
        FRun->AddError(prefix.empty() ? archive : archive + ":" + prefix, e.ZipError());
        return;
    }
    FRZip = zip.get();
    const auto& dir = zip->Directory();
    for (size_t i = 0; i < dir.size(); ++i) {
        PauseWait();
        const TZipEntry& entry = dir[i];
        const std::string& m = entry.Name;
        const bool taken = prefix.empty() || StartsWithText(m, prefix);
        if (entry.Header.IsDir) {
            // A folder entry makes its folder when the whole archive or folder is restored.
            if (taken && FRun->Dir) {
                try {
                    zip->CreateFolderEntry(i, *FRun->Dir, m);
                } catch (const EZipError& e) {
                    FRun->AddError(archive + ":" + m, e.ZipError());
                }
            }
            if (StopRequested()) break;
            continue;
        }
        FFrontend.ShowFile(m);
        TResultCode rc = 0;
        if (taken) {
            bool copied = false;
            rc = RestoreMember(*zip, i, copied);
            if (copied) ++FRun->Copied;
        }
        if (StopRequested()) break;
        if (rc != 0) FRun->AddError(archive + ":" + m, rc);
    }
    FRZip = nullptr;
}

}  // namespace qv
