#pragma once
// The lines of the commands that name files instead of restoring them: a list, a search, the
// versions of a file and the decisions of a plan. Names are made terminal-safe.
#include <string>

#include "restore/RunRecords.h"

namespace qv {

// "2024-03-01 10:00:00", the time in UTC; "-" for an unknown time (0).
std::string UtcTimeText(uint32_t time);
// The stored form of a file in the words of the language in use ("gzip+AES", "zip", ...).
std::string FormText(const TItemRecord& item);
// A found file: time, size in the backup (bytes, right-aligned), stored form, with `withSet` its
// set, and its path; with a line end.
std::string FoundLine(const TItemRecord& item, bool withSet);
// A place that could not be read, for standard error: the program's name, the place and why.
std::string PlaceFailedLine(const TItemRecord& item);
// A plan's decision for the item as words ("replace", "keep: target newer by 12 s"); the tolerance
// words the case of a backup that is newer only within it.
std::string DecisionText(const TItemRecord& item, int tolerance);
// A plan's line: the decision, two blanks and the item's name; for a failure the reason follows on
// a line of its own after three blanks. With line ends.
std::string PlanLines(const TItemRecord& item, int tolerance);
// "new", "replace", "keep-not-newer", "keep-one-hour", "keep-never", "keep-read-only",
// "refuse-unsafe", "would-fail", "skipped" (JSON).
const char* DecisionName(TPlanDecision decision);

}  // namespace qv
