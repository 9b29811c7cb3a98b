#include "restore/Overwrite.h"

#include "core/FileTimes.h"
#include "core/TargetDir.h"

namespace qv {

namespace {

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

}  // namespace

bool NewerThanTarget(int32_t sourceTime, int32_t targetTime, int32_t deltaTime, bool dstIgnore) {
    const int32_t d = Wrap(static_cast<int64_t>(sourceTime) - targetTime);
    bool write = d > deltaTime;
    if (write && dstIgnore) {
        const int32_t shifted = Wrap(static_cast<int64_t>(d) - 3600);
        const int64_t dist = shifted < 0 ? -static_cast<int64_t>(shifted) : shifted;
        write = dist > deltaTime;
    }
    return write;
}

bool CanOverwrite(const TOverwriteOptions& options, const TTargetDir& dir, const std::string& rel,
                  int32_t sourceTime) {
    bool write = true;
    switch (options.Mode) {
        case TOverwriteMode::omAlways:
            write = true;
            break;
        case TOverwriteMode::omNever:
            write = !dir.FileExists(rel);
            break;
        case TOverwriteMode::omOlder:
            if (dir.FileExists(rel)) {
                const int32_t targetTime = static_cast<int32_t>(FileTimeToUnix(dir.GetWriteTime(rel)));
                write = NewerThanTarget(sourceTime, targetTime, options.DeltaTime, options.DstIgnore);
            }
            break;
    }
    return write;
}

}  // namespace qv
