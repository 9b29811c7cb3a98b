/*
 * Holds the English wording of the terminator's messages, and each constant doubles as the key its
 * translation is looked up by. The code passes a constant to Tr, which returns the catalog's text
 * or the English itself. Changing even one character of a constant therefore changes its key, and
 * the catalogs have to be changed with it. Placeholders are filled in after the lookup, so a
 * translation must keep them.
 */
#pragma once
// The backup terminator's texts: English message ids of the default domain.
namespace qv::texts::terminator {

inline constexpr const char* kCaption = "Quorvel";  // the window's caption and the application title
inline constexpr const char* kTerminated = "Quorvel is terminated!";
// The run-time library's report of a failed system call; its texts are looked up in the default domain.
inline constexpr const char* kSystemError = "System Error.  Code: %d.";
inline constexpr const char* kCallFailed = "A call to an OS function failed";
// The message boxes' button.
inline constexpr const char* kOk = "OK";
inline constexpr const char* kNoDisplay =
    "Quorvel is running, but its window cannot be looked for: no X display could be opened.";
inline constexpr const char* kNoProcessId =
    "Quorvel was not terminated: its window does not say which process it belongs to.";
inline constexpr const char* kNotLockHolder =
    "Quorvel was not terminated: the process of its window (%d) does not hold the instance lock.";
inline constexpr const char* kHolderUnknown =
    "Quorvel was not terminated: the process holding the instance lock could not be determined.";
inline constexpr const char* kWindowGone =
    "Quorvel was not terminated: its window was closed before its process could be found.";
inline constexpr const char* kNotTerminated = "Quorvel could not be terminated.";
// The lookup comes first and the argument is put in afterwards: translating the finished message
// would find no catalog entry.
inline constexpr const char* kUnknownArgument = "qvterminate: unknown argument \"%s\" (see qvterminate --help)";
// One single message id joined from adjoining literals, so an edit to any line changes the key of
// the whole text. It is printed with fputs and not as a format.
inline constexpr const char* kHelp =
    "Usage: qvterminate [--help]\n"
    "\n"
    "Ends the running Quorvel backup program. A running instance holds a lock on the file\n"
    "Quorvel.lock in $XDG_RUNTIME_DIR (without it, in the private folder /tmp/quorvel-<user id>)\n"
    "and shows a window of class \"TInstanceManager\" with the title \"Quorvel\". When the process\n"
    "named by that window (_NET_WM_PID) is the one holding the lock, \"Quorvel is terminated!\" is\n"
    "shown for two seconds and that process is then ended with SIGKILL. A process that cannot be\n"
    "confirmed that way is left running, and the message says why.\n"
    "\n"
    "On Windows the backup program ends with exit code 4. POSIX lets no program choose the exit\n"
    "code of another process: here the backup program ends as killed by signal 9 (SIGKILL).\n"
    "\n"
    "Exit status: 0 nothing was running or it was ended, 1 it was found but not ended, 2 usage.\n";


}  // namespace qv::texts::terminator
