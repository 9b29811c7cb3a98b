// The lock is only looked at: no file or folder is created, and a lock taken by the probe is dropped
// before the probe returns.
#include "terminate/InstanceLock_posix.h"

#include "core/UniqueFd.h"
#include "terminate/InstanceNames.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qv::terminate {

TLockLocation InstanceLockLocation(const char* runtimeDir, const std::string& fallbackBase, uid_t uid) {
    TLockLocation location;
    if (runtimeDir && runtimeDir[0] == '/') {
        location.Folder = runtimeDir;
    } else {
        location.Folder = fallbackBase + "/quorvel-" + std::to_string(uid);
        location.MustBePrivate = true;
    }
    location.File = location.Folder + "/" + kInstanceName + ".lock";
    return location;
}

TLockProbe ProbeInstanceLock(const TLockLocation& location) {
    TLockProbe probe;
    const auto unknown = [&](int error) {
        probe.State = ELockState::Unknown;
        probe.Error = error;
        return probe;
    };
    struct stat folder {};
    if (::lstat(location.Folder.c_str(), &folder) != 0) {
        if (errno != ENOENT) return unknown(errno);
        probe.State = ELockState::Free;
        return probe;
    }
    // Anyone may make a folder of that name in /tmp: one that is not ours alone says nothing.
    if (location.MustBePrivate &&
        (!S_ISDIR(folder.st_mode) || folder.st_uid != ::getuid() || (folder.st_mode & 077) != 0))
        return unknown(EPERM);

    // O_NONBLOCK: a FIFO put in the lock's place must not hang the open.
    TUniqueFd fd(::open(location.File.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd) {
        if (errno != ENOENT) return unknown(errno);
        probe.State = ELockState::Free;
        return probe;
    }
    struct stat file {};
    if (::fstat(fd.Get(), &file) != 0) return unknown(errno);
    if (!S_ISREG(file.st_mode)) return unknown(EINVAL);
    probe.Device = file.st_dev;
    probe.Inode = file.st_ino;

    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) {
        ::flock(fd.Get(), LOCK_UN);
        probe.State = ELockState::Free;
        return probe;
    }
    if (errno != EWOULDBLOCK) return unknown(errno);
    probe.State = ELockState::Held;
    return probe;
}

TLockHolders InstanceLockHolders(dev_t device, ino_t inode, const std::string& procLocks) {
    TLockHolders holders;
    std::ifstream in(procLocks);
    if (!in) return holders;
    holders.Known = true;
    // "1: FLOCK  ADVISORY  WRITE 4711 fe:00:10952936 0 EOF"; waiting requests carry "->" after the number.
    std::ostringstream wanted;
    wanted << std::hex;
    wanted.width(2);
    wanted.fill('0');
    wanted << major(device) << ':';
    wanted.width(2);
    wanted << minor(device) << ':' << std::dec << inode;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string number, type, mode, access, pid, id;
        if (!(fields >> number >> type >> mode >> access >> pid >> id)) continue;
        if (type != "FLOCK" || id != wanted.str()) continue;
        const long value = std::strtol(pid.c_str(), nullptr, 10);
        // A process outside this one's view is listed with a number that is not its own.
        if (value <= 0) {
            holders.Known = false;
            continue;
        }
        holders.Pids.push_back(static_cast<pid_t>(value));
    }
    return holders;
}

}  // namespace qv::terminate
