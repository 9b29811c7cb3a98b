#pragma once
// The time comparison dialog's captions (default domain, translated when the dialog is created).
// English message ids; see MainWindowTexts.h for why they are kept here.
namespace qv::texts::timecompare {

inline constexpr const char* kCaption = "Settings for file comparison";
inline constexpr const char* kOk = "OK";
inline constexpr const char* kCancel = "Cancel";
inline constexpr const char* kTolerance = "Time comparison tolerance in s:";            // Label5
inline constexpr const char* kIgnoreOneHour = "Ignore 1 hour winter/summer time difference";  // cbDstIgnore
inline constexpr const char* kGroupTime = "Timestamp comparison";                       // gbTime
inline constexpr const char* kGroupSize = "Size comparison";                            // gbSize
inline constexpr const char* kCompareSize =
    "Compare size of uncompressed and unencrypted files if time stamps are identical";  // cbSize
inline constexpr const char* kGroupMode = "Compare mode";                               // gbMode
inline constexpr const char* kNewerOnly = "Backup only files with newer timestamps";    // rbNewer
inline constexpr const char* kAllDiffering = "Backup all files with differing timestamps";  // rbExact

}  // namespace qv::texts::timecompare
