#pragma once
// The backup terminator's texts: English message ids of the default domain.
namespace qv::texts::terminator {

inline constexpr const char* kCaption = "Quorvel";  // the window's caption and the application title
inline constexpr const char* kTerminated = "Quorvel is terminated!";
// The run-time library's report of a failed system call; its texts are looked up in the default domain.
inline constexpr const char* kSystemError = "System Error.  Code: %d.";
inline constexpr const char* kCallFailed = "A call to an OS function failed";

}  // namespace qv::texts::terminator
