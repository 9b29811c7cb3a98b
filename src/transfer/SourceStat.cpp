/*
 * Reduces one look-up of a path to the facts a worker needs, giving a folder the same empty result
 * as a missing entry. StatSource overwrites both outputs in either case, so a caller's earlier
 * values do not survive a failure.
 */
#include "transfer/SourceStat.h"

#include "core/FileSystem.h"

namespace qv {

TSourceEntry SourceEntryOf(const TFindData& entry) {
    TSourceEntry facts;
    if (entry.IsDir()) return facts;
    facts.Present = true;
    facts.Regular = entry.IsRegular();
    facts.Times.Valid = true;
    facts.Times.CreationTime = entry.CreationTime;
    facts.Times.LastAccessTime = entry.LastAccessTime;
    facts.Times.LastWriteTime = entry.LastWriteTime;
    facts.Attr = static_cast<uint16_t>(entry.Attr);
    return facts;
}

bool StatSource(const std::string& path, TFileTimes& times, uint16_t& attr) {
    TFindData data;
    const TSourceEntry facts = GetEntryData(path, false, data) ? SourceEntryOf(data) : TSourceEntry{};
    times = facts.Times;
    attr = facts.Attr;
    return facts.Present;
}

}  // namespace qv
