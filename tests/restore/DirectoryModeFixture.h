#pragma once
// The fixture of the tests of mode Directory: a job over the folder "src".
#include <gtest/gtest.h>

#include "RestoreTestUtil.h"

struct DirectoryMode : ::testing::Test, qvtest::TJobFixture {
    DirectoryMode() {
        Fe.Mode = qv::TRestoreMode::rmDirectory;
        Fe.Folder = Src;
    }
};
