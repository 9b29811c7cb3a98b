// The table of the running Linux system.
#include "core/MountTable.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(MountTable, TheRunningSystemsTableCanBeRead) {
    // Whatever is mounted here: the call returns without touching the mounts.
    for (const std::string& m : NetworkMounts()) EXPECT_FALSE(m.empty());
}
