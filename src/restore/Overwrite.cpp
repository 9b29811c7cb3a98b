/*
 * Decides from the target's entry and the overwrite mode whether a backup copy is written, and
 * records the rule that kept the target. DecideOverwrite looks up the entry once and reads its
 * write time just in mode Only older. OlderRule then judges the wrapped difference;
 * NewerThanTarget applies the same rule to two bare times.
 */
#include "restore/Overwrite.h"

#include "core/FileAttr.h"
#include "core/FileTimes.h"
#include "core/TargetDir.h"

namespace qv {

namespace {

// A difference beyond 32 bits wraps: 2000000000 - (-2000000000) becomes -294967296 and so counts
// as not newer.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// The one-sided comparison of mode Only older: which rule keeps the target, or icNone to write.
TItemCause OlderRule(int32_t d, int32_t deltaTime, bool dstIgnore) {
    if (d <= deltaTime) return TItemCause::icNotNewer;
    if (dstIgnore) {
        // With d = 3601 and tolerance 2 the distance is 1 and the target stays; d = 3603 gives 3
        // and is written.
        const int32_t shifted = Wrap(static_cast<int64_t>(d) - 3600);
        const int64_t dist = shifted < 0 ? -static_cast<int64_t>(shifted) : shifted;
        if (dist <= deltaTime) return TItemCause::icOneHour;
    }
    return TItemCause::icNone;
}

}  // namespace

bool NewerThanTarget(int32_t sourceTime, int32_t targetTime, int32_t deltaTime, bool dstIgnore) {
    return OlderRule(Wrap(static_cast<int64_t>(sourceTime) - targetTime), deltaTime, dstIgnore) == TItemCause::icNone;
}

TOverwriteDecision DecideOverwrite(const TOverwriteOptions& options, const TTargetDir& dir, const std::string& rel,
                                   int32_t sourceTime) {
    TOverwriteDecision decision;
    // One look at the entry: the worker takes it as what stands at its final name.
    decision.TargetAttr = dir.GetAttr(rel);
    // A folder at the path does not count as existing, so Write stays true; TargetAttr still
    // reports it.
    decision.Exists = decision.TargetAttr != -1 && !(decision.TargetAttr & faDirectory);
    switch (options.Mode) {
        case TOverwriteMode::omAlways:
            break;
        case TOverwriteMode::omNever:
            if (decision.Exists) {
                decision.Write = false;
                decision.Cause = TItemCause::icNever;
            }
            break;
        case TOverwriteMode::omOlder:
            if (decision.Exists) {
                const int32_t targetTime = static_cast<int32_t>(FileTimeToUnix(dir.GetWriteTime(rel)));
                decision.TimeDiff = Wrap(static_cast<int64_t>(sourceTime) - targetTime);
                decision.Cause = OlderRule(decision.TimeDiff, options.DeltaTime, options.DstIgnore);
                decision.Write = decision.Cause == TItemCause::icNone;
            }
            break;
    }
    return decision;
}

}  // namespace qv
