/*
 * Checks position, size and end-of-data results of the memory streams, and that a span refuses
 * writing.
 */
#include "core/Stream.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(MemoryStream, WritesReadsAndSeeks) {
    TMemoryStream s;
    EXPECT_EQ(s.Write("hello", 5), 5u);
    s.Seek(1);
    char buf[8] = {};
    EXPECT_EQ(s.Read(buf, 8), 4u);
    EXPECT_STREQ(buf, "ello");
    EXPECT_EQ(s.Read(buf, 8), 0u);
    // The position may lie past the 5 bytes held; one byte written at 7 makes the size 8.
    s.Seek(7);
    s.Write("!", 1);
    EXPECT_EQ(s.Size(), 8);
}

TEST(SpanStream, IsReadOnly) {
    const char data[] = "abc";
    TSpanStream s(data, 3);
    char buf[4] = {};
    EXPECT_EQ(s.Read(buf, 2), 2u);
    EXPECT_EQ(s.Position(), 2);
    EXPECT_THROW(s.Write("x", 1), EStreamError);
}
