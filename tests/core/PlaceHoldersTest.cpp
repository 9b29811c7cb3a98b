/*
 * Checks the rules of ExpandPlaceholders that do not hang on a system's folder layout: which
 * tokens become empty, which text is left untouched, and how a folder value ends.
 */
#include "PlaceholdersFixture.h"
#include "core/PathText.h"
#include "core/PlaceHolders.h"
#include "core/SysInfo.h"

#include <gtest/gtest.h>

using namespace qv;

TEST_F(Placeholders, NamesAndEmptyTokens) {
    EXPECT_EQ(ExpandPlaceholders("x%user%y"), "xy");
    EXPECT_EQ(ExpandPlaceholders("x%computer%y"), "xy");
    EXPECT_EQ(ExpandPlaceholders("%username%@%computername%"), GetLogonUserName() + "@" + GetLocalComputerName());
}

TEST_F(Placeholders, OtherTextStays) {
    for (const char* text : {"%temp%/x", "%windir%", "no percent at all", "100%", "%", "%%", "%appdata", "appdata%", ""})
        EXPECT_EQ(ExpandPlaceholders(text), text) << text;
}

TEST_F(Placeholders, ProgramFolderWithoutTrailingDelimiter) {
    // PrgPath() ends in a delimiter and the placeholder's value does not, so the text after the
    // token brings its own.
    const std::string folder = PrgPath().substr(0, PrgPath().size() - 1);
    EXPECT_EQ(ExpandPlaceholders("%progpath%"), folder);
    EXPECT_EQ(ExpandPlaceholders("%progpath%/qv.ini"), folder + "/qv.ini");
    EXPECT_EQ(folder + PathDelim, PrgPath());
}

