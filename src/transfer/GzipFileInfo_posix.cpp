#include <fcntl.h>

#include "core/FileStream.h"
#include "core/FsStat_posix.h"
#include "transfer/GzipFile.h"

namespace qv {

// The attribute word of the backup file itself, links not followed; the open file serves when the
// path is too long for a plain stat.
static uint16_t BackupFileAttr(const std::string& path, const TFileStream& file) {
    TStatInfo st;
    if (StatAt(AT_FDCWD, path.c_str(), false, st) != 0 && StatAt(file.Fd(), "", false, st) != 0) return 0;
    return static_cast<uint16_t>(AttrFromMode(st.Mode, LastName(path)));
}

bool GetGzFileInfo(const std::string& path, TGzFileInfo& info) {
    int err = 0;
    std::unique_ptr<TFileStream> file = TFileStream::OpenRead(path, err);
    if (!file) return false;
    if (!ReadGzFileInfo(*file, info)) return false;
    info.Attr = BackupFileAttr(path, *file);
    return true;
}

}  // namespace qv
