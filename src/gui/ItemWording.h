#pragma once
// How the window words the engine's item records: a plan's decision and its reason, the cause of a
// failure, and the stored form of a backup file. No toolkit; texts are translated UTF-8.
#include <string>

#include "restore/RunRecords.h"

namespace qv {

// The short decision of a plan ("New file", "Keep", "Would fail" …).
std::string DecisionName(TPlanDecision decision);
// The name a decision is counted under: as DecisionName, the kept ones with their rule.
std::string DecisionCountName(TPlanDecision decision);
// Why: the kept rule with its seconds, the cause or result text of a failure; empty for a file
// that would be written. `tolerance` is the run's tolerance in seconds.
std::string DecisionReason(const TItemRecord& item, int tolerance);
// Why an item failed: its cause in words, or the text of its result code (with the system's reason).
std::string FailureReason(const TItemRecord& item);
// "plain", "gzip, encrypted", "zip member" …
std::string StoredForm(const TItemRecord& item);

}  // namespace qv
