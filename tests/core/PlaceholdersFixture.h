#pragma once
// The placeholder tests' fixture: a known home and XDG folders on POSIX systems (harmless elsewhere).
#include <gtest/gtest.h>

#include "ScopedEnv.h"

class Placeholders : public ::testing::Test {
protected:
    void SetUp() override {
        FEnv.Set("HOME", "/home/tester");
        FEnv.Set("XDG_CONFIG_HOME", "/cfg");
        FEnv.Set("XDG_DATA_HOME", "/data");
        FEnv.Unset("XDG_CONFIG_DIRS");
    }
    qvtest::ScopedEnv FEnv;
};
