#pragma once
// Copying a file's permissions: the POSIX access ACL (which includes the owner, group and other
// permission bits) stands for the discretionary access list. Owner and group are not copied.
#include <string>

namespace qv {

// Reads the access ACL of `source` and writes it to `target` (links followed, paths of any
// length); 0 or the errno of the call that failed.
int CopyFileAcl(const std::string& source, const std::string& target);
// The same with an open descriptor of the target (not an O_PATH one).
int CopyFileAclToFd(const std::string& source, int targetFd);

}  // namespace qv
