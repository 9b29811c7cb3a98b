// Mode Files: the selected backup files and zip members, each into the target folder.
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

void TRestoreJob::RestoreSelectedFiles() {
    if (!TakeTarget(false)) return;
    BeginRun();
    const std::vector<std::string> files = FFrontend.SelectedFiles();
    if (files.empty()) {
        FFrontend.Error(Translate(texts::kNoFilesSelected), TBoxPlace::bpCentred);
        FOutcome.Refused = true;
        CloseRun();
        return;
    }
    for (const std::string& p : files) {
        FFrontend.ShowFile(p);
        TResultCode rc = 0;
        std::string display = p;
        std::string archive = p, member;
        if (SplitZipPathOnDisk(archive, member)) {
            display = archive + ":" + member;
            std::unique_ptr<TZipRead> zip;
            try {
                zip = OpenArchive(archive);
            } catch (const EZipError& e) {
                // An archive that cannot be read is this item's failure; the run goes on.
                rc = e.ZipError();
            }
            if (zip) {
                FRZip = zip.get();
                const auto& dir = zip->Directory();
                for (size_t i = 0; i < dir.size(); ++i) {
                    if (dir[i].Header.IsDir || !SameText(dir[i].Name, member)) continue;
                    bool copied = false;
                    const TResultCode mrc = RestoreMember(*zip, i, copied);
                    if (mrc != 0) rc = mrc;
                    if (copied) ++FRun->Copied;
                    if (StopRequested()) break;
                }
                FRZip = nullptr;
            }
        } else if (LongFileExists(p, true)) {
            // A file that is gone, or a gzip file whose header cannot be read, is passed over.
            std::string folder, base;
            SplitPath(p, folder, base);
            bool gzip = false, encrypted = false, skip = false;
            std::string name = base;
            if (FFrontend.UnpackGzip() && (IsGzFile(p) || IsGzeFile(p))) {
                TGzFileInfo info;
                if (GetGzFileInfo(p, info)) {
                    gzip = true;
                    encrypted = info.Encrypted;
                    name = RemoveExt(base);
                } else {
                    skip = true;
                }
            } else if (IsEncFile(p)) {
                encrypted = true;
                name = RemoveExt(base);
            }
            if (!skip) {
                bool copied = false;
                rc = RestoreBackupFile(p, gzip, encrypted, FRun->Dir.get(), "", name, p, true, false, copied);
                if (copied) ++FRun->Copied;
            }
        }
        if (StopRequested()) break;
        if (rc != 0) {
            if (files.size() < 2) {
                ++FRun->Failed;
                FFrontend.Error(ResultCodeText(rc), TBoxPlace::bpCentred);
            } else {
                FRun->AddError(display, rc);
            }
        }
    }
    SummariseCopied();
    CloseRun();
}

}  // namespace qv
