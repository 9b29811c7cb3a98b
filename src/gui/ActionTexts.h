/*
 * Holds the message ids as compile-time constants. Each string is both the English text and the
 * key of its translation, so rewording one also changes the key, and catalog entries made for the
 * old wording no longer match. Ids with a % are printf-style formats: the arguments at the place
 * of use and the placeholders in a translation have to agree with them in type and order.
 */
#pragma once
// The texts of the window's search field, "Check backup", "Preview" and "Versions…": captions,
// accessible names, the preview's decisions and the versions' columns. English message ids of the
// default domain, looked up with Translate() at the place of use.
namespace qv::texts::actions {

// The search field above the file list.
inline constexpr const char* kSearchLabel = "Search:";
inline constexpr const char* kSearchHint = "Name or wildcard, e.g. *.doc";  // grey text in the empty field
// Reads as one phrase with kSearchAnd, "Modified between ... and ...", but the two halves are
// separate ids and are translated separately.
inline constexpr const char* kSearchDates = "Modified between";               // cbSearchDates
inline constexpr const char* kSearchAnd = "and";
inline constexpr const char* kSearchResults = "Search results";               // accessible name of the results
// The ellipsis is one non-ASCII character, not three dots; a catalog key has to hold the same
// bytes to match.
inline constexpr const char* kSearching = "Searching below %s…";
inline constexpr const char* kSearchFound = "%u files found";
// Takes the same single unsigned count as kSearchFound, so a caller can pick either format for one
// argument.
inline constexpr const char* kSearchStopped = "Search stopped: %u files found";
inline constexpr const char* kSearchNotRead = "%u places could not be searched";
inline constexpr const char* kColumnFolder = "Folder";

// The actions.
inline constexpr const char* kCheckBackup = "Check backup";
// The two literals join into one id, and the space that ends the first keeps "folder," and "as"
// apart. The catalog key is the joined string.
inline constexpr const char* kCheckHint = "Read the selected files, or everything below the selected folder, "
                                          "as a restore would, and report damaged files; nothing is written";
inline constexpr const char* kPreview = "Preview";
inline constexpr const char* kPreviewHint = "Show what Start would do with each file; nothing is written";
inline constexpr const char* kVersions = "Versions…";

// The preview.
inline constexpr const char* kPreviewCaption = "Preview of the restore";
inline constexpr const char* kPreviewNothing = "No files to restore.";
inline constexpr const char* kColumnFile = "File";
inline constexpr const char* kColumnDecision = "Decision";
inline constexpr const char* kColumnReason = "Reason";
// "Replace" and 3 give "Replace: 3".
inline constexpr const char* kDecisionCount = "%s: %u";  // decision, how many
inline constexpr const char* kDecisionNew = "New file";
inline constexpr const char* kDecisionReplace = "Replace";
inline constexpr const char* kDecisionKeep = "Keep";
inline constexpr const char* kDecisionRefuse = "Refuse";
inline constexpr const char* kDecisionWouldFail = "Would fail";
inline constexpr const char* kDecisionSkipped = "Skipped";
// Kept files are counted by their rule.
inline constexpr const char* kCountKeepNotNewer = "Keep: not newer than the target";
// "Keep" is written out in each of these ids, so a new translation of kDecisionKeep does not reach
// them; the wordings have to be matched by hand.
inline constexpr const char* kCountKeepOneHour = "Keep: the one-hour allowance";
inline constexpr const char* kCountKeepNever = "Keep: Never";
inline constexpr const char* kCountKeepReadOnly = "Keep: read-only target";
// The number is target time minus backup time in plain seconds: a target 90 seconds younger reads
// "newer by 90 s".
inline constexpr const char* kReasonTargetNewer = "The target is newer by %d s";
// The difference comes first and the tolerance second. Both are ints, so swapped arguments would
// still compile: 1 and 2 give "newer by only 1 s (tolerance 2 s)".
inline constexpr const char* kReasonNotNewer = "The backup is newer by only %d s (tolerance %d s)";
inline constexpr const char* kReasonSameTime = "Same time as the target";
// Counts the other way round from kReasonTargetNewer: here the backup is the newer one.
inline constexpr const char* kReasonOneHour = "The one-hour allowance (backup newer by %d s)";
inline constexpr const char* kReasonNever = "Overwrite: Never";
inline constexpr const char* kReasonReadOnly = "A read-only file is in the way";
inline constexpr const char* kReasonNotFound = "Not found";
inline constexpr const char* kReasonNotAFile = "A folder, not a file";
inline constexpr const char* kReasonGzipHeader = "The gzip header cannot be read";
inline constexpr const char* kReasonNotInArchive = "Not in the archive";
inline constexpr const char* kReasonNoMember = "An archive, not a member in it";
inline constexpr const char* kReasonFolderUnreadable = "The folder cannot be read: %s";
inline constexpr const char* kReasonFolderLink = "A link to a folder, which is not followed";
inline constexpr const char* kReasonNoPassword = "No password";
// One text covers both causes; kReasonNoPassword is the separate case of having none.
inline constexpr const char* kReasonWrongPassword = "Wrong password or damaged data";
inline constexpr const char* kReasonSameTarget = "Another member has the same target name";
inline constexpr const char* kReasonSkipped = "Skipped at the password prompt";
inline constexpr const char* kReasonCancelled = "The run was cancelled";
inline constexpr const char* kReasonStopped = "The run was stopped";
// Both placeholders are strings, so a type check cannot catch a swap; the result text goes first.
inline constexpr const char* kWithCause = "%s: %s";  // result text, the system's reason

// The versions of one file.
inline constexpr const char* kVersionsCaption = "Versions of %s";
inline constexpr const char* kVersionsBelow = "Copies in the backup sets below %s:";
inline constexpr const char* kVersionsSearching = "Looking for copies…";
inline constexpr const char* kVersionsNone = "No copies found.";
inline constexpr const char* kColumnSet = "Backup set";
inline constexpr const char* kColumnTime = "Time";
inline constexpr const char* kColumnStored = "Stored as";
inline constexpr const char* kRestoreCopy = "Restore this copy";
inline constexpr const char* kClose = "Close";
inline constexpr const char* kFormPlain = "plain";
inline constexpr const char* kFormGzip = "gzip";
// Combined forms are whole ids, not pieces joined at run time, so a translation can choose its own
// word order.
inline constexpr const char* kFormGzipEncrypted = "gzip, encrypted";
inline constexpr const char* kFormEncrypted = "encrypted";
inline constexpr const char* kFormMember = "zip member";
inline constexpr const char* kFormMemberEncrypted = "zip member, encrypted";

}  // namespace qv::texts::actions
