#pragma once
// The network file systems mounted on this machine (NFS, SMB/CIFS, SSHFS and the like), for the
// places a user can pick a folder from. Reads the system's mount table; never touches the mounts
// themselves, so a server that does not answer cannot hold the caller up.
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The mount points of network file systems in a mount table of the form of /proc/self/mounts (device,
// mount point, type, options, ...; blanks in names written as octal escapes such as "\040"), in table
// order, each once.
std::vector<std::string> NetworkMountsIn(std::string_view table);

// The same for the running system's table; empty when it cannot be read.
std::vector<std::string> NetworkMounts();

}  // namespace qv
