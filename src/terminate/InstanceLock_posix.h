#pragma once
// Linux stands a lock file in for the backup program's named mutex: a running instance holds an
// exclusive flock on "Quorvel.lock" in $XDG_RUNTIME_DIR, or, without one, in the private folder
// "/tmp/quorvel-<uid>" (mode 0700, owned by the user).
#include <sys/types.h>

#include <string>
#include <vector>

namespace qv::terminate {

struct TLockLocation {
    std::string Folder;
    std::string File;             // Folder + "/Quorvel.lock"
    bool MustBePrivate = false;   // the fallback folder: used only when it is ours and closed to others
};

// Where the lock lies for the given value of XDG_RUNTIME_DIR (nullptr, empty or relative: not usable),
// the base of the fallback folder ("/tmp") and the user's id.
TLockLocation InstanceLockLocation(const char* runtimeDir, const std::string& fallbackBase, uid_t uid);

enum class ELockState {
    Free,     // no instance: no lock file, or it could be locked (and was unlocked at once)
    Held,     // another process holds the lock
    Unknown,  // the lock could not be looked at (Error says why)
};

struct TLockProbe {
    ELockState State = ELockState::Unknown;
    int Error = 0;     // errno, for Unknown (EPERM: a fallback folder that is not private)
    dev_t Device = 0;  // the lock file's device and inode, when it exists
    ino_t Inode = 0;
};

// Takes the lock without waiting and gives it back at once. Creates nothing: a missing folder or file
// means that no instance runs. Never follows a symbolic link to the lock file.
TLockProbe ProbeInstanceLock(const TLockLocation& location);

struct TLockHolders {
    bool Known = false;        // the system could say (/proc/locks was readable)
    std::vector<pid_t> Pids;   // the processes holding a flock on the file
};

// Who holds a flock on the file (device, inode), as the kernel lists it in `procLocks`.
TLockHolders InstanceLockHolders(dev_t device, ino_t inode, const std::string& procLocks = "/proc/locks");

}  // namespace qv::terminate
