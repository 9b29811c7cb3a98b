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
        TResultCode rc = 0;
        std::string display = p;
        std::string archive = p, member;
        if (SplitZipPathOnDisk(archive, member)) {
            display = archive + ":" + member;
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
            if (zip) {
                FRZip = zip.get();
                const auto& dir = zip->Directory();
                asked.Cause = TItemCause::icNotInArchive;
                for (size_t i = 0; i < dir.size(); ++i) {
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
            }
            if (!found) EndItem(asked);
        } else {
            TItemRecord item;
            item.Source = p;
            TBackupKind kind;
            std::string folder, base;
            SplitPath(p, folder, base);
            // A file that is gone, or a gzip file whose header cannot be read, is passed over; its
            // record says why.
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
        }
        if (StopRequested()) break;
        if (rc != 0) {
            if (files.size() < 2) {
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
