#include <gtest/gtest.h>

#include "cli/ListText.h"

// Backup times in lists are written as UTC, whatever the machine's zone.
TEST(UtcTimeText, CalendarEdges) {
    const struct {
        uint32_t Time;
        const char* Text;
    } cases[] = {
        {0, "-"},  // no time known
        {1, "1970-01-01 00:00:01"},
        {86399, "1970-01-01 23:59:59"},
        {951782400, "2000-02-29 00:00:00"},
        {1709251199, "2024-02-29 23:59:59"},
        {4294967295u, "2106-02-07 06:28:15"},
    };
    for (const auto& c : cases) EXPECT_EQ(qv::UtcTimeText(c.Time), c.Text) << c.Time;
}
