// The copy worker and a source replaced by a symbolic link after the owner looked at it.
#include <unistd.h>

#include <cerrno>

#include "WorkerTestUtil.h"
#include "core/FileSystem.h"
#include "transfer/CopyThread.h"

using namespace qv;
using namespace qvtest;

namespace {

class CopyThreadLinks : public WorkerFixture {};

// What has been put in the place of a file seen there is refused, not followed.
TEST_F(CopyThreadLinks, SourceReplacedByALinkIsRefused) {
    WriteAll(Src("a"), MakeData(5000, 5));
    TFindData seen;
    ASSERT_TRUE(GetEntryData(Src("a"), false, seen));
    WriteText(Src("elsewhere"), "not to be read");
    ASSERT_EQ(unlink(Src("a").c_str()), 0);
    ASSERT_EQ(symlink(Src("elsewhere").c_str(), Src("a").c_str()), 0);
    TCopyThread w(Src("a"), To("b"), 64 * 1024);
    w.SetSourceEntry(SourceEntryOf(seen));
    EXPECT_EQ(w.RunHere(), 0x1102u);
    EXPECT_EQ(w.SystemError(), ELOOP);
    EXPECT_TRUE(Listing().empty());
}

}  // namespace
