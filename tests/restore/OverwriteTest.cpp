// The overwrite decision: the table of Only older, and the modes against real targets.
#include <gtest/gtest.h>

#include <string>

#include "RestoreTestUtil.h"
#include "core/FileAttr.h"
#include "core/TargetDir.h"
#include "restore/Overwrite.h"

using namespace qv;
using namespace qvtest;

TEST(Overwrite, OnlyOlderDecisionTable) {
    struct {
        int32_t d;
        int32_t delta;
        bool dst;
        bool written;
    } cases[] = {
        {0, 2, false, false},    {2, 2, false, false},    {3, 2, false, true},     {-100, 2, false, false},
        {-3600, 2, true, false}, {3600, 2, true, false},  {3602, 2, true, false},  {3603, 2, true, true},
        {3598, 2, true, false},  {3597, 2, true, true},   {3, 2, true, true},      {3600, 2, false, true},
        {7200, 7200, true, false}, {7201, 7200, true, false}, {10801, 7200, true, true},
    };
    const int32_t target = 1700000000;
    for (const auto& c : cases)
        EXPECT_EQ(NewerThanTarget(target + c.d, target, c.delta, c.dst), c.written)
            << "d=" << c.d << " delta=" << c.delta << " dst=" << c.dst;
    // 32-bit wrap: a source time far beyond the target wraps to a negative difference.
    EXPECT_FALSE(NewerThanTarget(INT32_MAX, -10, 2, false));
}

TEST(Overwrite, ModesAgainstRealTargets) {
    TempDir t;
    WriteText(t / "old.txt", "x");
    SetMTime(t / "old.txt", 1700000000);
    int err = 0;
    auto dir = TTargetDir::Open(t.Path(), err);
    ASSERT_TRUE(dir);
    TOverwriteOptions o;
    o.Mode = TOverwriteMode::omNever;
    EXPECT_FALSE(CanOverwrite(o, *dir, "old.txt", 1800000000));
    EXPECT_TRUE(CanOverwrite(o, *dir, "new.txt", 0));
    o.Mode = TOverwriteMode::omOlder;
    EXPECT_TRUE(CanOverwrite(o, *dir, "new.txt", 0));
    EXPECT_FALSE(CanOverwrite(o, *dir, "old.txt", 1700000002));
    EXPECT_TRUE(CanOverwrite(o, *dir, "old.txt", 1700000003));
    EXPECT_FALSE(CanOverwrite(o, *dir, "old.txt", 1600000000));
    // Read-only target: the decision never changes it, with or without Protected (the worker
    // replaces it only once the new file is complete).
    chmod((t / "old.txt").c_str(), 0444);
    o.Mode = TOverwriteMode::omAlways;
    EXPECT_TRUE(CanOverwrite(o, *dir, "old.txt", 0));
    EXPECT_TRUE(dir->GetAttr("old.txt") & faReadOnly);
    o.Mode = TOverwriteMode::omNever;
    o.Protected = true;
    EXPECT_FALSE(CanOverwrite(o, *dir, "old.txt", 0));
    EXPECT_TRUE(dir->GetAttr("old.txt") & faReadOnly);
    o.Mode = TOverwriteMode::omAlways;
    EXPECT_TRUE(CanOverwrite(o, *dir, "old.txt", 0));
    EXPECT_TRUE(dir->GetAttr("old.txt") & faReadOnly);
    EXPECT_EQ(ReadText(t / "old.txt"), "x");
}
