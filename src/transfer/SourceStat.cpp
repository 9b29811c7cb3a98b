#include "transfer/SourceStat.h"

#include "core/FileSystem.h"

namespace qv {

bool StatSource(const std::string& path, TFileTimes& times, uint16_t& attr) {
    times = TFileTimes{};
    attr = 0;
    TFindData data;
    if (!GetEntryData(path, false, data) || data.IsDir()) return false;
    times.Valid = true;
    times.CreationTime = data.CreationTime;
    times.LastAccessTime = data.LastAccessTime;
    times.LastWriteTime = data.LastWriteTime;
    attr = static_cast<uint16_t>(data.Attr);
    return true;
}

}  // namespace qv
