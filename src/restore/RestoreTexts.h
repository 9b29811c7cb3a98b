/*
 * Holds the English wording of a run's messages as constants, which the caller passes through
 * Translate and, where they have placeholders, through FormatText. Placeholders and the arguments
 * at the place of use must agree in number, type and order, also in a translation. As the English
 * text is itself the message id, rewording one here detaches it from its translations.
 */
#pragma once
// The run's own texts (English message ids, translated in the default domain at the place of use).
namespace qv::texts {

inline constexpr const char* kErrorRestoring = "Error restoring file: ";
inline constexpr const char* kResultIndent = "   ";
inline constexpr const char* kErrorGzHeader = "Error reading gz-header: ";
inline constexpr const char* kFilesCopied = "%u files copied";
// Put between two texts before formatting, so the arguments of the second follow those of the
// first: "%u of %u files copied (%s of %s) - %u errors".
inline constexpr const char* kJoin = " - ";
inline constexpr const char* kErrors = "%u errors";
// Takes copied count, candidate count, copied size and total size; the sizes are %s because
// FormatSize has already made them text.
inline constexpr const char* kScheduleCopied = "%u of %u files copied (%s of %s)";
inline constexpr const char* kNoFilesSelected = "No files selected!";
inline constexpr const char* kNoFilesFound = "No files found!";
inline constexpr const char* kFilesFound = "%u files found - start restore?";
inline constexpr const char* kSearching = "Searching for files";
inline constexpr const char* kCreateTarget = "Destination directory not found - create?";
inline constexpr const char* kTargetNotEmpty = "Destination directory not empty - start restore anyway?";
inline constexpr const char* kPromptFirst = "To restore encrypted file:\r\n%s\r\nrequires a password!";
inline constexpr const char* kPromptAgain = "The password entered for file:\r\n%s\r\nis invalid! Please try again!";
inline constexpr const char* kTargetInsideSource =
    "The destination directory lies inside the folder to be restored:\r\n%s\r\nPlease choose another destination.";
inline constexpr const char* kNoSourceSelected = "No source folder selected!";

// Runs that write nothing: a verify, a plan and a list.
inline constexpr const char* kErrorChecking = "Error checking file: ";
inline constexpr const char* kFilesChecked = "%u files checked";
inline constexpr const char* kPlanCounts = "%u new, %u replaced, %u kept, %u would fail";
inline constexpr const char* kPlanSkipped = "%u skipped";
inline constexpr const char* kFilesListed = "%u files (%s)";

}  // namespace qv::texts
