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
    EXPECT_EQ(ToNativeRelative("sub\\dir\\a.txt"), "sub/dir/a.txt");
    EXPECT_EQ(ToNativeRelative("already/native"), "already/native");
    EXPECT_EQ(ToNativeRelative(""), "");
}
