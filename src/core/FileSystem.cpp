// Folder listings built on TDirEnum, the same on every system.
#include "core/FileSystem.h"

namespace qv {

int ListFolder(const std::string& dir, std::vector<TFindData>& out, TEntryData what,
               std::function<bool(std::string_view)> wantData) {
    out.clear();
    TDirEnum e;
    // Must be in place before the first Next, where the filter is consulted.
    e.WantDataOf(std::move(wantData));
    int err = e.Open(dir, what);
    if (err != 0) return err;
    TFindData entry;
    while (e.Next(entry)) out.push_back(std::move(entry));
    // An error in mid-listing ends the loop just as the end does; this tells the two apart.
    return e.Error();
}

int ForEachEntry(const std::string& dir, const std::function<bool(const TFindData&)>& fn) {
    TDirEnum e;
    int err = e.Open(dir);
    if (err != 0) return err;
    TFindData entry;
    // A stop asked for by `fn` counts as success and returns 0.
    while (e.Next(entry))
        if (!fn(entry)) return 0;
    return e.Error();
}

}  // namespace qv
