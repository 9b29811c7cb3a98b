// The copy of a file's discretionary access list on Windows (GetNamedSecurityInfoW, then
// SetNamedSecurityInfoW or SetSecurityInfo on the pending file's handle).
#include "core/FileAcl.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "core/FileAcl_win32.h"
#include "core/FileSystem.h"
#include "core/SystemError.h"
#include "core/TargetDir.h"
#include "core/WideText_win32.h"
#include "support/TestSupport.h"

using namespace qv;
using qvtest::TempDir;

namespace {

// The user this test runs as, in SDDL ("S-1-5-21-...").
std::wstring UserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    std::vector<unsigned char> buffer(512);
    DWORD size = 0;
    std::wstring out;
    if (GetTokenInformation(token, TokenUser, buffer.data(), static_cast<DWORD>(buffer.size()), &size)) {
        LPWSTR text = nullptr;
        if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
            out = text;
            LocalFree(text);
        }
    }
    CloseHandle(token);
    return out;
}

// The file's access entries that were set on it, not inherited from its folder, in SDDL ("(A;;FA;;;WD)...").
std::string ExplicitEntries(const std::string& path) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    PACL dacl = nullptr;
    if (GetNamedSecurityInfoW(LongPathW(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &dacl, nullptr, &sd) != ERROR_SUCCESS)
        return "(unreadable)";
    LPWSTR text = nullptr;
    std::string sddl;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text,
                                                             nullptr)) {
        sddl = WideToUtf8(text);
        LocalFree(text);
    }
    LocalFree(sd);
    std::string out;
    for (size_t open = sddl.find('('); open != std::string::npos; open = sddl.find('(', open + 1)) {
        const std::string entry = sddl.substr(open, sddl.find(')', open) - open + 1);
        const size_t flags = entry.find(';') + 1;
        if (entry.substr(flags, entry.find(';', flags) - flags).find("ID") == std::string::npos) out += entry;
    }
    return out;
}

// Gives the file a list of its own with the bare call (full access for the system, the user and
// everyone, nothing inherited: a list wine can keep too); false when the system keeps nothing of it.
bool SetOwnDacl(const std::string& path) {
    const std::string before = ExplicitEntries(path);
    const std::wstring text = L"D:P(A;;FA;;;SY)(A;;FA;;;" + UserSid() + L")(A;;FA;;;WD)";
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &sd, nullptr)) return false;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
    std::wstring wide = LongPathW(path);
    const DWORD err = SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT,
                                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                            nullptr, dacl, nullptr);
    LocalFree(sd);
    return err == ERROR_SUCCESS && ExplicitEntries(path) != before;
}

}  // namespace

TEST(WindowsFileAcl, TheTargetGetsTheSourcesList) {
    TempDir tmp;
    const std::string src = tmp / "src";
    qvtest::WriteText(src, "s");
    if (!SetOwnDacl(src)) GTEST_SKIP() << "wine: nothing of an access list set with SetNamedSecurityInfoW is kept";
    // By path, also into a folder far past 260 characters.
    std::string deep = tmp.Path();
    while (deep.size() <= 400) deep += "\\" + std::string(100, 'd');
    ASSERT_TRUE(LongForceDirectories(deep));
    for (const std::string& dst : {tmp / "dst", deep + "\\dst"}) {
        qvtest::WriteText(dst, "d");
        ASSERT_NE(ExplicitEntries(dst), ExplicitEntries(src));
        EXPECT_EQ(CopyFileAcl(src, dst), 0);
        EXPECT_EQ(ExplicitEntries(dst), ExplicitEntries(src)) << dst.size();
        EXPECT_EQ(qvtest::ReadText(dst), "d");
    }

    // Through the pending file's handle: the restored file has the list once it is in place.
    int err = 0;
    auto target = TTargetDir::Open(tmp.Path(), err);
    ASSERT_TRUE(target) << err;
    auto pending = target->CreatePending("", "restored", err);
    ASSERT_TRUE(pending) << err;
    EXPECT_EQ(pending->CopyAclFrom(src), 0);
    ASSERT_EQ(pending->Commit(), 0);
    EXPECT_EQ(ExplicitEntries(tmp / "restored"), ExplicitEntries(src));
}

TEST(WindowsFileAcl, FailuresAreReported) {
    TempDir tmp;
    qvtest::WriteText(tmp / "f", "x");
    const std::string before = ExplicitEntries(tmp / "f");
    int err = CopyFileAcl(tmp / "missing", tmp / "f");
    EXPECT_TRUE(IsNoEntryError(err)) << err;
    EXPECT_EQ(ExplicitEntries(tmp / "f"), before);
    err = CopyFileAcl(tmp / "f", tmp / "missing");
    EXPECT_TRUE(IsNoEntryError(err)) << err;
    EXPECT_FALSE(qvtest::Exists(tmp / "missing"));
    EXPECT_NE(CopyFileAclToHandle(tmp / "f", nullptr), 0);
    EXPECT_NE(CopyFileAcl("", tmp / "f"), 0);

    // A pending file whose source has gone says so, and can still be put in place.
    auto target = TTargetDir::Open(tmp.Path(), err);
    ASSERT_TRUE(target) << err;
    auto pending = target->CreatePending("", "restored", err);
    ASSERT_TRUE(pending) << err;
    err = pending->CopyAclFrom(tmp / "missing");
    EXPECT_TRUE(IsNoEntryError(err)) << err;
    EXPECT_EQ(pending->Commit(), 0);
    EXPECT_TRUE(qvtest::Exists(tmp / "restored"));
}
