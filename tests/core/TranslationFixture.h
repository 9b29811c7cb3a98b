#pragma once
// Runs a test with the program's catalogs switched to one language, on an environment without any
// locale variables (as on a machine with no installed locales), and switches back to English after.
#include "ScopedEnv.h"
#include "core/Translate.h"

#include <gtest/gtest.h>

namespace qvtest {

class TranslatedTest : public ::testing::Test {
protected:
    void UseLanguage(const char* code) {
        for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE"}) FEnv.Unset(name);
        ASSERT_TRUE(qv::InitTranslations(code));
    }
    void TearDown() override { qv::InitTranslations("en"); }

private:
    ScopedEnv FEnv;
};

}  // namespace qvtest
