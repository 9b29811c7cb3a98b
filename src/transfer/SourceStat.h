#pragma once
// What a worker needs to know of its source before opening it, from one look-up: whether it is
// there as a file, its times and its attribute word (links are not followed).
#include <cstdint>
#include <string>

#include "core/FileTimes.h"

namespace qv {

struct TFindData;

// The facts of one look-up of a source's entry.
struct TSourceEntry {
    bool Present = false;  // there, and not a folder
    bool Regular = false;  // a regular file (not a link)
    TFileTimes Times;      // Present only
    uint16_t Attr = 0;     // Present only
};

// The facts of an entry read by GetEntryData (links not followed).
TSourceEntry SourceEntryOf(const TFindData& entry);

// True when `path` names an entry that is not a folder; `times` and `attr` are then filled
// (otherwise: no times, attr 0).
bool StatSource(const std::string& path, TFileTimes& times, uint16_t& attr);

}  // namespace qv
