/*
 * Checks how names of relative paths are converted and judged. ToNativeRelative brings a stored
 * name into the system's form without making an unsafe one acceptable. IsSafeRelativePath applies
 * the same strict rules on every system, while IsNativeRelativePath follows the delimiters of the
 * running system and accepts more.
 */
#include "core/SafeName.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

using namespace qv;
using qvtest::NativeName;

namespace {
struct TNameCase {
    std::string Name;
    bool Safe;
};
}  // namespace

TEST(SafeName, Table) {
    // The name with a zero byte is built with an explicit length, as a plain literal would end at
    // the zero. The literals before "b" are split because "b" is a hex digit and would otherwise
    // join the escape in front of it.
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
    // "./../x" loses only its first component and gives "../x", which IsSafeRelativePath refuses.
    // The expected names are written with "/" and pass through NativeName, so one table serves
    // each system.
    for (const auto& c : cases) EXPECT_EQ(ToNativeRelative(c.Stored), NativeName(c.Native)) << c.Stored;
}

// "C:\x" shows the difference: on POSIX it is one ordinary file name, on Windows a drive path and
// refused. A line break passes here, though IsSafeRelativePath refuses it.
TEST(SafeName, NativeRelativePaths) {
    const struct {
        std::string Name;
        bool Posix, Windows;  // where "\\" and "/" both delimit and ":" names a drive or a stream
    } cases[] = {
        {"a.txt", true, true},      {"sub/a.txt", true, true}, {"dir/", true, true},    {"a\\b", true, true},
        {"C:\\x", true, false},     {"a:b", true, false},      {"a\nb", true, true},    {"..\\x", true, false},
        {"...", true, true},        {"", false, false},        {"/x", false, false},    {"a//b", false, false},
        {"./x", false, false},      {"a/.", false, false},     {"../x", false, false},  {"a/..", false, false},
        {"/", false, false},        {"\\x", true, false},      {"a\\\\b", true, false}, {"sub\\", true, true},
        {std::string("a\0b", 3), false, false},
    };
#ifdef _WIN32
    for (const auto& c : cases) EXPECT_EQ(IsNativeRelativePath(c.Name), c.Windows) << "path: " << c.Name;
#else
    for (const auto& c : cases) EXPECT_EQ(IsNativeRelativePath(c.Name), c.Posix) << "path: " << c.Name;
#endif
}
