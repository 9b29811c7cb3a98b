// Copying a file's discretionary access list (DACL) on Windows; owner, group and system access
// list are neither read nor written.
#include "core/FileAcl.h"

#include <windows.h>
#include <aclapi.h>

#include "core/FileAcl_win32.h"
#include "core/WideText_win32.h"

namespace qv {

namespace {

// The source's security descriptor, released with the object; its DACL points into it.
class TSourceDacl {
public:
    explicit TSourceDacl(const std::string& source) {
        const std::wstring path = LongPathW(source);
        FError = static_cast<int>(GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                                         nullptr, &FDacl, nullptr, &FDescriptor));
    }
    ~TSourceDacl() {
        if (FDescriptor) LocalFree(FDescriptor);
    }
    TSourceDacl(const TSourceDacl&) = delete;
    TSourceDacl& operator=(const TSourceDacl&) = delete;
    int Error() const { return FError; }
    PACL Dacl() const { return FDacl; }

private:
    PSECURITY_DESCRIPTOR FDescriptor = nullptr;
    PACL FDacl = nullptr;
    int FError = 0;
};

}  // namespace

int CopyFileAcl(const std::string& source, const std::string& target) {
    const TSourceDacl dacl(source);
    if (dacl.Error() != 0) return dacl.Error();
    std::wstring path = LongPathW(target);
    return static_cast<int>(SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                                  nullptr, dacl.Dacl(), nullptr));
}

int CopyFileAclToHandle(const std::string& source, HANDLE target) {
    const TSourceDacl dacl(source);
    if (dacl.Error() != 0) return dacl.Error();
    return static_cast<int>(
        SetSecurityInfo(target, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl.Dacl(), nullptr));
}

}  // namespace qv
