/*
 * Checks the system version record and the mapping from locale names to Windows language ids.
 */
#include "core/SysInfo.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(SystemValues, KernelVersion) {
    TWinVersion v;
    // An impossible value, so the check below fails if the call leaves the field alone.
    v.Major = -1;
    GetWinVersion(v);
    EXPECT_EQ(v.Platform, 2);
    EXPECT_GE(v.Major, 2);
    EXPECT_GE(v.Minor, 0);
    EXPECT_EQ(v.ProductType, 1);
    EXPECT_LE(v.ServicePack.size(), 127u);
}

TEST(UserLanguage, IdsFromLocaleNames) {
    struct Case {
        const char* Name;
        uint16_t Id;
    } cases[] = {
        {"de_DE.UTF-8", 0x0407}, {"de", 0x0407}, {"fr_CA.UTF-8@x", 0x040C}, {"en_GB", 0x0409}, {"sv_SE", 0x041D},
        {"ja_JP.eucJP", 0x0411}, {"nb_NO", 0x0414}, {"pt-BR", 0x0416}, {"EN", 0x0409}, {"C", 0}, {"POSIX", 0},
        {"C.UTF-8", 0}, {"", 0}, {"xx_YY", 0},
    };
    // Letter case, encoding and modifier make no difference, and a name without a known language
    // gives 0.
    for (const Case& c : cases) EXPECT_EQ(LanguageIdFromLocaleName(c.Name), c.Id) << c.Name;
}
