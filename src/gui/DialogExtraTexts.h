#pragma once
// The dialogs' own texts beyond their described captions (DialogTexts.h): copying and saving the
// information dialog's list. English message ids of the text domain "dialogs".
#include "core/Translate.h"

namespace qv::texts::dialogextra {

inline constexpr const char* kTextDomain = kDomainDialogs;

inline constexpr const char* kCopyList = "Copy the list";
inline constexpr const char* kSaveList = "Save the list as a text file";
inline constexpr const char* kTextFiles = "Text files (*.txt)";
inline constexpr const char* kSaveFailed = "The list could not be saved:\n%s\n%s";  // file name, reason

}  // namespace qv::texts::dialogextra
