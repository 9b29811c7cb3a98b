#include "core/SafeName.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {
struct TNameCase {
    std::string Name;
    bool Safe;
};
}  // namespace

TEST(SafeName, Table) {
    const TNameCase cases[] = {
        {"a.txt", true},
        {"sub/a.txt", true},
        {"sub\\a.txt", true},
        {"dir/", true},
        {"dir\\", true},
        {"a/b/c/d.e", true},
        {"...", true},
        {"..a", true},
        {"a..", true},
        {".hidden", true},
        {"name with spaces", true},
        {"\xc3\xa4\xc3\xb6\xc3\xbc.txt", true},  // UTF-8 umlauts
        {"", false},
        {"/", false},
        {"/x", false},
        {"\\x", false},
        {"\\\\srv\\share\\x", false},
        {"C:\\x", false},
        {"C:x", false},
        {"a:b", false},
        {"dir/file.txt:stream", false},
        {".", false},
        {"..", false},
        {"../x", false},
        {"..\\x", false},
        {"a/../../x", false},
        {"a/./b", false},
        {"a\\..", false},
        {"a/..", false},
        {"a//b", false},
        {"a\\\\b", false},
        {"a/\\b", false},
        {"dir//", false},
        {std::string("a\0b", 3), false},
        {"a\nb", false},
        {"a\tb", false},
        {"a\x1f" "b", false},
        {"a\x7f" "b", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSafeRelativePath(c.Name), c.Safe) << "name: " << c.Name;
}

TEST(SafeName, ToNativeRelative) {
    const struct {
        const char* Stored;
        const char* Native;
    } cases[] = {
        {"sub\\dir\\a.txt", "sub/dir/a.txt"},
        {"already/native", "already/native"},
        {"", ""},
        // "." components go (as bsdtar writes them); everything unsafe stays to be refused.
        {"./sub/a.txt", "sub/a.txt"},
        {".\\sub\\.\\a.txt", "sub/a.txt"},
        {"./", ""},
        {"./sub/", "sub/"},
        {"./../x", "../x"},
        {"a//b", "a//b"},
        {"/x", "/x"},
        {".hidden/./a", ".hidden/a"},
    };
    for (const auto& c : cases) EXPECT_EQ(ToNativeRelative(c.Stored), c.Native) << c.Stored;
}

TEST(SafeName, NativeRelativePaths) {
    const TNameCase cases[] = {
        {"a.txt", true},      {"sub/a.txt", true},   {"dir/", true},       {"a\\b", true},
        {"C:\\x", true},      {"a:b", true},         {"a\nb", true},       {"..\\x", true},
        {"...", true},        {"", false},           {"/x", false},        {"a//b", false},
        {"./x", false},       {"a/.", false},        {"../x", false},      {"a/..", false},
        {"/", false},         {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsNativeRelativePath(c.Name), c.Safe) << "path: " << c.Name;
}
