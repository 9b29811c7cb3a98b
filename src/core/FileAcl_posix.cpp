/*
 * Copies the access ACL from one file to another path or to a descriptor that is already open.
 * Both functions read the source into a libacl object, write that object to the target, and stop
 * at the first failing call with its errno. The two helper classes keep the descriptor and the ACL
 * alive until the function returns.
 */
#include "core/FileAcl.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>

#include <cerrno>
#include <climits>

#include "core/LongPathAt.h"
#include "core/UniqueFd.h"

namespace qv {

namespace {

// libacl takes whole paths; a long one is opened first and named through /proc/self/fd.
class TAclPath {
public:
    explicit TAclPath(const std::string& path) {
        // PATH_MAX counts the closing null, so with 4096 a path of 4095 bytes is passed as it is
        // and one of 4096 is opened.
        if (path.size() < PATH_MAX) {
            FName = path;
            return;
        }
        FFd.Reset(OpenLong(path, O_PATH));
        if (!FFd) {
            FErr = errno;
            return;
        }
        FName = "/proc/self/fd/" + std::to_string(FFd.Get());
    }
    int Error() const { return FErr; }
    const char* Name() const { return FName.c_str(); }

private:
    // The /proc name is valid only while this descriptor is open.
    TUniqueFd FFd;
    std::string FName;
    int FErr = 0;
};

class TAcl {
public:
    explicit TAcl(acl_t acl) : FAcl(acl) {}
    ~TAcl() {
        if (FAcl) acl_free(FAcl);
    }
    TAcl(const TAcl&) = delete;
    TAcl& operator=(const TAcl&) = delete;
    acl_t Get() const { return FAcl; }

private:
    acl_t FAcl;
};

}  // namespace

int CopyFileAclToFd(const std::string& source, int targetFd) {
    TAclPath src(source);
    if (src.Error() != 0) return src.Error();
    TAcl acl(acl_get_file(src.Name(), ACL_TYPE_ACCESS));
    if (!acl.Get()) return errno;
    return acl_set_fd(targetFd, acl.Get()) == 0 ? 0 : errno;
}

int CopyFileAcl(const std::string& source, const std::string& target) {
    TAclPath src(source);
    if (src.Error() != 0) return src.Error();
    TAcl acl(acl_get_file(src.Name(), ACL_TYPE_ACCESS));
    if (!acl.Get()) return errno;
    TAclPath dst(target);
    if (dst.Error() != 0) return dst.Error();
    return acl_set_file(dst.Name(), ACL_TYPE_ACCESS, acl.Get()) == 0 ? 0 : errno;
}

}  // namespace qv
