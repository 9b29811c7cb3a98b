#pragma once
// What the backup program and this program share: the names a running instance creates, and what it is
// told by its end. They must match the backup program's own.
namespace qv::terminate {

// Name of the instance mutex on Windows; on Linux the lock file is "<name>.lock" (InstanceLock_posix.h).
inline constexpr const char* kInstanceName = "Quorvel";
inline constexpr const char* kInstanceWindowClass = "TInstanceManager";
inline constexpr const char* kInstanceWindowCaption = "Quorvel";
// The title of this program's own error boxes (its application title), never translated.
inline constexpr const char* kApplicationTitle = "Quorvel";
// The exit code the backup program ends with on Windows (POSIX cannot give another process one).
inline constexpr unsigned kTerminatedExitCode = 4;
// How long the notice stays before the backup program is ended.
inline constexpr int kNoticeSeconds = 2;

}  // namespace qv::terminate
