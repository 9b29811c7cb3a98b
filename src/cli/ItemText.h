#pragma once
// How the command line words the records of a run: the name of an item in its error lines, the
// reason of a failure, and the plain names of states, causes and kinds in the JSON output.
#include <string>

#include "restore/RunRecords.h"

namespace qv {

// The item as the error list names it: a member (or a folder inside an archive) as the archive,
// ":" and the stored name; anything else by its source path.
std::string ItemName(const TItemRecord& item);

// The second line of a failed item, without its indent: the text of its result code and, where
// there is one, the system's reason beside it; or the command line's words for its cause.
std::string ItemReason(const TItemRecord& item);

// "restored", "kept", "skipped", "failed".
const char* StateName(TItemState state);
// null for icNone, else e.g. "never", "not-newer", "not-found", "no-password" (see --help).
const char* CauseName(TItemCause cause);
// "file", "gzip", "encrypted", "member", "folder".
const char* KindName(TItemKind kind);

}  // namespace qv
