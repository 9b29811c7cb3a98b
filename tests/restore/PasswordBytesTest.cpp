// The byte forms of a typed password within one run.
#include <gtest/gtest.h>

#include "restore/PasswordBytes.h"

using namespace qv;

TEST(RunPassword, CodePageFormFirstThenUtf8) {
    TRunPassword p;
    p.SetTyped(TSecretBytes("p\xC3\xA4ss"));  // "päss" typed
    EXPECT_EQ(p.Bytes().Bytes(), "p\xE4ss");   // Windows-1252
    EXPECT_TRUE(p.TryOtherForm());
    EXPECT_EQ(p.Bytes().Bytes(), "p\xC3\xA4ss");
    EXPECT_FALSE(p.TryOtherForm());
    p.BeginItem();
    EXPECT_TRUE(p.TryOtherForm());  // a new file may go back to the other form
    p.SetTyped(TSecretBytes("plain"));
    EXPECT_FALSE(p.TryOtherForm());  // ASCII: both forms are the same
    p.Clear();
    EXPECT_TRUE(p.Empty());
}
