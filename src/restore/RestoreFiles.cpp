// Mode Files: the selected backup files and zip members, each into the target folder.
#include <string_view>

#include "core/CaseFold.h"
#include "core/DisplayText.h"
#include "core/ResultText.h"
#include "core/Translate.h"
#include "core/FileSystem.h"
#include "restore/RestoreJob.h"
#include "restore/RestoreRun.h"
#include "restore/RestoreTexts.h"
#include "restore/ZipPath.h"
#include "transfer/ExtFileTools.h"

namespace qv {

namespace {

// A folder entry's name without its trailing delimiter.
std::string_view FolderName(std::string_view name) {
    while (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.remove_suffix(1);
    return name;
}

}  // namespace

TResultCode TRestoreJob::SelectedMember(const std::string& p, const std::string& archive, const std::string& member) {
    TResultCode rc = 0;
    // What the item is when no member of the archive answers to it.
    TItemRecord asked;
    asked.Kind = TItemKind::ikMember;
    asked.Source = p;
    asked.Archive = archive;
    asked.Member = member;
    asked.State = TItemState::isFailed;
    std::unique_ptr<TZipRead> zip;
    if (member.empty()) {
        asked.Cause = TItemCause::icNoMember;
    } else {
        try {
            zip = OpenArchive(archive);
        } catch (const EZipError& e) {
            // An archive that cannot be read is this item's failure; the run goes on.
            rc = e.ZipError();
            asked.Code = rc;
            SetSystemError(asked, e.SystemError());
        }
    }
    bool found = false;
    bool folderBelow = false;  // members lie below the name, as below a folder
    if (zip) {
        FRZip = zip.get();
        const auto& dir = zip->Directory();
        const std::string below = std::string(FolderName(member)) + PathDelim;
        asked.Cause = TItemCause::icNotInArchive;
        for (size_t i = 0; i < dir.size(); ++i) {
            folderBelow = folderBelow || StartsWithText(dir[i].Name, below);
            if (dir[i].Header.IsDir) {
                if (SameText(FolderName(dir[i].Name), FolderName(member))) {
                    asked.Kind = TItemKind::ikFolder;
                    asked.Cause = TItemCause::icNotAFile;
                }
                continue;
            }
            if (!SameText(dir[i].Name, member)) continue;
            found = true;
            TItemRecord item;
            const TResultCode mrc = RestoreMember(*zip, i, item);
            if (mrc != 0) rc = mrc;
            if (item.State == TItemState::isRestored) ++FRun->Copied;
            EndItem(item);
            if (StopRequested()) break;
        }
        FRZip = nullptr;
        if (!found && FKind == TRunKind::rkVerify && folderBelow) {
            // A verify of a folder inside the archive: everything below it.
            zip.reset();
            RestoreZipFolder(archive, std::string(FolderName(member)) + PathDelim);
            return 0;
        }
    }
    if (!found) EndItem(asked);
    return rc;
}

TResultCode TRestoreJob::SelectedFile(const std::string& p) {
    TResultCode rc = 0;
    TItemRecord item;
    item.Source = p;
    TBackupKind kind;
    std::string folder, base;
    SplitPath(p, folder, base);
    // A file that is gone, or a gzip file whose header cannot be read, is passed over; its record
    // says why.
    if (!LongFileExists(p, true)) {
        item.State = TItemState::isFailed;
        item.Kind = LongDirectoryExists(p, true) ? TItemKind::ikFolder : TItemKind::ikFile;
        item.Cause = LongDirectoryExists(p, true) ? TItemCause::icNotAFile : TItemCause::icNotFound;
    } else if (!ClassifyBackupFile(p, base, kind)) {
        item.State = TItemState::isFailed;
        item.Kind = TItemKind::ikGzip;
        item.Cause = TItemCause::icGzipHeader;
    } else {
        rc = RestoreBackupFile(p, kind, FRun->Dir.get(), FTarget, "", true, false, item);
        if (item.State == TItemState::isRestored) ++FRun->Copied;
    }
    EndItem(item);
    return rc;
}

bool TRestoreJob::CheckWholeSource(const std::string& p) {
    std::string archive = p, member;
    if (SplitZipPathOnDisk(archive, member)) {
        // A member, or a folder inside the archive: SelectedMember tells them apart.
        if (!member.empty()) return false;
        RestoreZipFolder(archive, "");
        return true;
    }
    if (!LongDirectoryExists(p, true)) return false;
    RestoreFolder(p, "");
    return true;
}

void TRestoreJob::RestoreSelectedFiles() {
    if (!TakeTarget(false)) return;
    BeginRun();
    const std::vector<std::string> files = FFrontend.SelectedFiles();
    if (files.empty()) {
        FFrontend.Error(MakeMessage(TMessageId::miNoFilesSelected, Translate(texts::kNoFilesSelected)),
                        TBoxPlace::bpCentred);
        FOutcome.Refused = true;
        CloseRun();
        return;
    }
    size_t ahead = 0;
    for (size_t index = 0; index < files.size(); ++index) {
        const std::string& p = files[index];
        FFrontend.ShowFile(p);
        // (A member named through its archive is no file: the helper finds nothing there.)
        FeedAhead(ahead, index, files.size(), [&](size_t j) {
            std::string folder, base;
            SplitPath(files[j], folder, base);
            return ExpectBackupFile(files[j], base);
        });
        if (FKind == TRunKind::rkVerify && CheckWholeSource(p)) {
            if (StopRequested()) break;
            continue;
        }
        TResultCode rc = 0;
        std::string display = p;
        std::string archive = p, member;
        if (SplitZipPathOnDisk(archive, member)) {
            display = archive + ":" + member;
            rc = SelectedMember(p, archive, member);
        } else {
            rc = SelectedFile(p);
        }
        if (StopRequested()) break;
        if (rc != 0) {
            // The one selected file that fails is shown at once; a run that only looks lists it.
            if (files.size() < 2 && Writes()) {
                ++FRun->Failed;
                FFrontend.Error(MakeMessage(TMessageId::miItemFailed, ResultCodeText(rc), display, p, 0, rc),
                                TBoxPlace::bpCentred);
            } else {
                FRun->AddError(display, rc);
            }
        }
    }
    SummariseCopied();
    CloseRun();
}

}  // namespace qv
