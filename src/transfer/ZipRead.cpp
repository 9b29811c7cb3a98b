#include "transfer/ZipRead.h"

#include <algorithm>

#include "core/FileStream.h"
#include "core/ResultText.h"
#include "core/SafeName.h"
#include "core/TargetDir.h"
#include "core/Translate.h"
#include "crypt/AesLib.h"
#include "crypt/SecureMemory.h"
#include "transfer/KeyLookAhead.h"
#include "transfer/ZipReadThread.h"

namespace qv {

namespace {

// The engines only verify and decrypt in place here, so a small work buffer suffices.
constexpr uint32_t kEngineBufSize = 0x10000;

void Wipe(std::string& secret) {
    if (!secret.empty()) SecureWipe(secret.data(), secret.size());
    secret.clear();
}

[[noreturn]] void RaiseCode(TResultCode code, int systemError = 0) {
    throw EZipError(ResultCodeText(code), code, systemError);
}

}  // namespace

TZipRead::TZipRead(const std::string& zipName, std::string_view password, int keyMode, int bufSize)
    : FZipName(zipName), FBufferSize(bufSize < 1 ? kWorkerBufSize : static_cast<uint32_t>(bufSize)) {
    int err = 0;
    FArchive = TFileStream::OpenRead(zipName, err);
    if (!FArchive) throw EZipError(FormatText(OpenErrorFormat(), zipName), sevError + rcOpenFailed, err);
    InitEncryption(password, keyMode);
}

TZipRead::~TZipRead() {
    FZipThread.reset();  // stops and joins a thread left running by an exception in the pump
    for (auto& e : FEngines) e.reset();
    Wipe(FPassword);
}

void TZipRead::InitEncryption(std::string_view password, int keyMode) {
    // The same password again (a run gives it before every encrypted member): the engines stay.
    if (keyMode == FKeyMode && password.substr(0, kMaxPasswordBytes) == FPassword) return;
    for (auto& e : FEngines) e.reset();
    Wipe(FPassword);
    FPassword.assign(password.substr(0, kMaxPasswordBytes));
    FKeyMode = keyMode;
}

bool TZipRead::HasEncryption() const { return !FPassword.empty(); }

TEncryption* TZipRead::EngineFor(int keyMode) {
    if (FPassword.empty()) return nullptr;
    const int mode = ChooseKeyMode(keyMode, FPassword.size());
    if (!FEngines[mode]) FEngines[mode] = std::make_unique<TEncryption>(FPassword, mode, kEngineBufSize);
    return FEngines[mode].get();
}

void TZipRead::ReadDirectory() {
    ReadZipDirectory(*FArchive, FZipName, FFileList, FDirectoryOffset);
    FByOffset.clear();
    FByOffset.reserve(FFileList.size());
    for (size_t i = 0; i < FFileList.size(); ++i) FByOffset.emplace_back(FFileList[i].Header.Offset, i);
    std::sort(FByOffset.begin(), FByOffset.end());
}

const std::vector<TZipEntry>& TZipRead::Directory() const { return FFileList; }

void TZipRead::ExpectEntry(size_t index, TKeyLookAhead& ahead) {
    if (index >= FFileList.size()) return;
    const TPkHeader& h = FFileList[index].Header;
    if (!h.Encrypted() || h.ErrCode != 0 || !h.NameSafe) return;
    // The engine that Extract will use for this entry.
    if (TEncryption* engine = EngineFor(h.AesStrength != 0 ? h.AesStrength : FKeyMode))
        ahead.ExpectMember(FZipName, h, engine->KeyCache());
}

void TZipRead::ExtractToFile(int64_t offset, uint32_t timeStamp, uint16_t attr, const TTargetName& target,
                             const TPump& pump) {
    const auto it = std::lower_bound(FByOffset.begin(), FByOffset.end(), std::make_pair(offset, size_t{0}));
    // An offset that no entry of the directory names has no central entry to check against.
    if (it == FByOffset.end() || it->first != offset) RaiseCode(sevError + rcReadFailed);
    Extract(it->second, timeStamp, attr, target, pump);
}

void TZipRead::ExtractEntry(size_t index, const TTargetName& target, const TPump& pump) {
    if (index >= FFileList.size()) RaiseCode(sevError + rcReadFailed);
    const TPkHeader& h = FFileList[index].Header;
    Extract(index, h.TimeStamp, h.Attr, target, pump);
}

void TZipRead::Extract(size_t index, uint32_t timeStamp, uint16_t attr, const TTargetName& target,
                       const TPump& pump) {
    const TZipEntry& entry = FFileList[index];
    const TPkHeader& h = entry.Header;
    // Refused members end before anything is written.
    if (!h.NameSafe) RaiseCode(sevError + rcUnsafeName);
    if (h.ErrCode != 0) RaiseCode(sevError + ErrorNumber(h.ErrCode));
    TEncryption* engine = h.Encrypted() ? EngineFor(h.AesStrength != 0 ? h.AesStrength : FKeyMode) : nullptr;

    FZipThread = std::make_unique<TZipReadThread>(target, engine, *FArchive, h, timeStamp, attr, true, FBufferSize,
                                                  FOnProgress);
    FZipThread->SetOverwrite(FOverwrite);
    if (FPauseRequested) FZipThread->Pause();
    if (target.Use == TTargetUse::tuProbe) {
        // A plan: headers, target and password are checked on this thread; no data is read.
        const TResultCode probed = FZipThread->Probe();
        const int probeError = FZipThread->SystemError();
        FZipThread.reset();
        if (probed != 0) RaiseCode(sevError + ErrorNumber(probed), probeError);
        return;
    }
    if (h.CSize <= static_cast<int64_t>(FBufferSize) && !FPauseRequested) {
        // A member of one block goes through in one step on this thread: a hand-off to another
        // thread and back would cost more than the member.
        FZipThread->RunHere();
        if (pump) pump();
    } else {
        FZipThread->Start();
        FZipThread->WaitFor(pump, std::chrono::milliseconds(10));
    }
    const TResultCode result = FZipThread->ErrorCode();
    const int systemError = FZipThread->SystemError();
    FZipThread.reset();

    if (result == 0) return;
    const std::string dest = target.RelDir.empty() ? target.Name : target.RelDir + "/" + target.Name;
    // Completion warnings: the file is in place, only its time or attributes are missing.
    if (SeverityOf(result) == sevWarning) {
        if (ErrorNumber(result) == rcTimeFailed)
            throw EZipError(FormatText(TimeErrorFormat(), dest), sevWarning + rcTimeFailed);
        throw EZipError(FormatText(AttrErrorFormat(), dest), sevWarning + rcAttrFailed);
    }
    const TResultCode n = ErrorNumber(result);
    FErrorFlag = (n == rcWriteFailed || n == rcLowDiskSpace);
    RaiseCode(sevError + n, systemError);
}

void TZipRead::CreateFolderEntry(size_t index, TTargetDir& dir, const std::string& relPath, bool checkOnly) {
    if (index >= FFileList.size()) RaiseCode(sevError + rcReadFailed);
    if (!FFileList[index].Header.NameSafe) RaiseCode(sevError + rcUnsafeName);
    if (relPath.empty()) return;  // the archive's root: the target folder itself
    if (!IsSafeRelativePath(relPath)) RaiseCode(sevError + rcUnsafeName);
    const int err = !checkOnly ? dir.MakeDirs(relPath) : dir.IsDir(relPath) ? 0 : dir.CheckWritable(relPath);
    if (err == errUnsafeName) RaiseCode(sevError + rcUnsafeName);
    if (err != 0) RaiseCode(sevError + rcCreateFailed, err);
}

void TZipRead::Cancel() {
    if (FZipThread && !FZipThread->Done()) FZipThread->CancelThread();
}

void TZipRead::Pause() {
    FPauseRequested = true;
    if (FZipThread) FZipThread->Pause();
}

void TZipRead::Continue() {
    FPauseRequested = false;
    if (FZipThread) FZipThread->Continue();
}

}  // namespace qv
