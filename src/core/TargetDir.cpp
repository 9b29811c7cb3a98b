// The parts of the target folder and its pending files that are the same on every system.
#include "core/TargetDir.h"

#include "core/FileStream.h"
#include "core/SafeName.h"

namespace qv {

TFileTime TTargetDir::GetWriteTime(std::string_view rel) const {
    TFileTimes t;
    GetTimes(rel, false, t);
    return t.LastWriteTime;
}

std::unique_ptr<TPendingFile> TTargetDir::CreatePending(std::string_view relPath, int& err) const {
    const size_t cut = relPath.find_last_of(kNativeDelims);
    if (cut == std::string_view::npos) return CreatePending(std::string_view(), relPath, err);
    if (!IsNativeRelativePath(relPath) || cut + 1 == relPath.size()) {
        err = errUnsafeName;
        return nullptr;
    }
    return CreatePending(relPath.substr(0, cut), relPath.substr(cut + 1), err);
}

TPendingFile::~TPendingFile() {
    if (!FCommitted) Discard();
}

TStream& TPendingFile::Stream() { return *FStream; }

int TPendingFile::SetAttr(int attr) {
    FAttr = attr;
    return 0;
}

}  // namespace qv
