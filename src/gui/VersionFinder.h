#pragma once
// The copies of one backup file across the backup sets, when the window knows only the file: which
// folder above it is the base of the sets is not known, so each folder on the way up is tried as
// the base (the folder below it on the way as the set), and the one under which the most sets hold
// the file wins; on a tie the nearest. The walk up ends where fewer sets hold it than below.
// Runs on a search thread; no toolkit.
#include <string>

#include "restore/BackupSearch.h"

namespace qv {

// How many folders above the file are tried as the base.
inline constexpr int kVersionBaseLevels = 8;

// Finds the copies of `file` (a backup file on disk, full path) and hands them to `sink` as
// FindVersions does; `base` gets the base folder chosen (empty when none held a copy).
TSearchOutcome FindCopiesOf(const std::string& file, TSearchSink& sink, std::string& base);

}  // namespace qv
