#include "terminate/Translation.h"

#include "core/Translate.h"

#include <gtest/gtest.h>

// The Windows build names the domain without the core's translation; both must be the default domain,
// whose catalogs ship beside the programs.
TEST(Translation, TheProgramsTextsAreInTheDefaultDomain) {
    EXPECT_STREQ(qv::terminate::kTextDomain, qv::kDomainDefault);
}
