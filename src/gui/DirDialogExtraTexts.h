#pragma once
// The directory picker's own texts beyond its described ones (DirDialogTexts.h): notices of the
// folder tree and the refusal to delete a folder the program works in. English message ids of the
// text domain "dialogs".
#include "core/Translate.h"

namespace qv::texts::dirdialogextra {

inline constexpr const char* kTextDomain = kDomainDialogs;

inline constexpr const char* kNoNetwork = "No network file systems are mounted.";
inline constexpr const char* kNotAnswering = "A folder does not answer yet; it is read in the background.";
inline constexpr const char* kInUse = "The program works in this folder, so it cannot be deleted:\r\n%s";
inline constexpr const char* kCannotRename = "Could not rename:\r\n%s\r\nto:\r\n%s";
inline constexpr const char* kFolders = "Folders";  // the tree, for screen readers
inline constexpr const char* kFiles = "Files";      // the file list

}  // namespace qv::texts::dirdialogextra
