#pragma once
// TZipRead: reads a zip archive's central directory and extracts one member at a time.
// Every failure raises EZipError carrying a result code with opZip.
//
//   TZipRead zip(archive, "", 0, kWorkerBufSize);       // 0x4102 when it cannot be opened
//   zip.InitEncryption(password, 0);                     // when a password is known
//   zip.ReadDirectory();                                 // 0x4120 on a damaged archive
//   for (size_t i = 0; i < zip.Directory().size(); ++i)
//       zip.ExtractEntry(i, {&targetDir, relDir, name}, pump);  // waits; pump runs between waits
//
// The extraction runs on a TZipReadThread; the calling thread waits, serving the thread's progress
// reports and calling the caller's pump (window or terminal events) between waits, so Cancel (and
// Pause/Continue) can be called from inside the pump.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Progress.h"
#include "core/Stream.h"
#include "transfer/CopyThread.h"
#include "transfer/ZipError.h"
#include "transfer/ZipFormat.h"

namespace qv {

class TKeyLookAhead;
class TZipReadThread;

class TZipRead {
public:
    using TPump = std::function<void()>;

    // Opens the archive for reading (EZipError 0x4102 with OpenErrorFormat when it cannot).
    // A bufSize below 1 is taken as 0x80000. An empty password leaves the reader without engine.
    TZipRead(const std::string& zipName, std::string_view password, int keyMode, int bufSize);
    ~TZipRead();
    TZipRead(const TZipRead&) = delete;
    TZipRead& operator=(const TZipRead&) = delete;

    // Replaces the password (the engines are made from it per key strength as members need them).
    // Not while an extraction runs.
    void InitEncryption(std::string_view password, int keyMode);
    bool HasEncryption() const;

    // Fills Directory (EZipError 0x4120 on a damaged archive).
    void ReadDirectory();
    const std::vector<TZipEntry>& Directory() const;
    int64_t DirectoryOffset() const { return FDirectoryOffset; }
    const std::string& ZipName() const { return FZipName; }

    // Extracts the member whose local header starts at `offset` (it must be an entry of the
    // directory) to `target`; the target gets `timeStamp` (MS-DOS, local time) as its last-write
    // time and `attr` as its attributes. Raises EZipError: 0x4123 for a member whose name is unsafe
    // (nothing is written), 0x4100 + n when the extraction failed, 0x420F / 0x4206 when the time or
    // the attributes could not be set (the file is then in place). With the target use tuCheck the
    // member is read and checked in full and nothing is written; with tuProbe only what comes before
    // its data is checked, on the calling thread (see TCopyThread::Probe), and a normal return means
    // the extraction would go ahead.
    void ExtractToFile(int64_t offset, uint32_t timeStamp, uint16_t attr, const TTargetName& target,
                       const TPump& pump = {});
    // The same for the directory entry `index`, with its own time and attributes.
    void ExtractEntry(size_t index, const TTargetName& target, const TPump& pump = {});
    // For a directory entry while a whole archive or folder is restored: creates `relPath` below
    // the target folder. Raises EZipError 0x4123 when the entry's name is unsafe, 0x4101 when the
    // folder cannot be made. With `checkOnly` (a plan) nothing is made: the same errors are raised
    // when the folder could not be made (see TTargetDir::CheckWritable).
    void CreateFolderEntry(size_t index, TTargetDir& dir, const std::string& relPath, bool checkOnly = false);

    // Lets `ahead` derive the key of the directory entry `index` before it is extracted (nothing
    // for an entry that is not encrypted, or while no password is known).
    void ExpectEntry(size_t index, TKeyLookAhead& ahead);

    // True after an extraction that failed on the target side (write failure, target full).
    bool ErrorFlag() const { return FErrorFlag; }
    void SetErrorFlag(bool on) { FErrorFlag = on; }
    // Allows an extraction to replace an existing read-only file (without it that fails with 0x4101).
    void SetOverwrite(bool on) { FOverwrite = on; }
    // The handler of the extraction thread's reports (decryption included); runs on the caller's thread.
    void SetOnProgress(TProgressEvent handler) { FOnProgress = std::move(handler); }

    // Any time: cancels a running extraction (it ends with 0x4180; nothing stays at the target).
    void Cancel();
    // Pause and continue a running extraction between blocks.
    void Pause();
    void Continue();

private:
    TEncryption* EngineFor(int keyMode);
    void Extract(size_t index, uint32_t timeStamp, uint16_t attr, const TTargetName& target, const TPump& pump);

    std::string FZipName;
    std::unique_ptr<TStream> FArchive;
    uint32_t FBufferSize;
    int FKeyMode = 0;
    std::string FPassword;
    std::unique_ptr<TEncryption> FEngines[4];  // by key mode 1..3 (0 unused)
    std::vector<TZipEntry> FFileList;
    std::vector<std::pair<int64_t, size_t>> FByOffset;  // local header offset -> entry index
    int64_t FDirectoryOffset = 0;
    bool FErrorFlag = false;
    bool FOverwrite = false;
    TProgressEvent FOnProgress;
    std::unique_ptr<TZipReadThread> FZipThread;
    bool FPauseRequested = false;
};

}  // namespace qv
