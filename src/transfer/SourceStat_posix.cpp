/*
 * Fills a source's times and attribute word from a single stat, made relative to the descriptor
 * that ResolvePathAt yields. Both outputs are reset first, so a failed look-up or a folder leaves
 * no stale values.
 */
#include "transfer/SourceStat.h"

#include "core/FsStat_posix.h"
#include "core/LongPathAt.h"

namespace qv {

bool StatSource(const std::string& path, TFileTimes& times, uint16_t& attr) {
    times = TFileTimes{};
    attr = 0;
    TPathAt at;
    TStatInfo info;
    if (ResolvePathAt(path, at) != 0 || StatAt(at.Fd(), at.Name(), false, info) != 0) return false;
    if (info.IsDir()) return false;
    times.Valid = true;
    times.CreationTime = info.CreationTime;
    times.LastAccessTime = info.LastAccessTime;
    times.LastWriteTime = info.LastWriteTime;
    attr = static_cast<uint16_t>(AttrFromMode(info.Mode, LastName(path)));
    return true;
}

}  // namespace qv
