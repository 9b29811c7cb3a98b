#pragma once
// The directory picker's texts and those of its small selection dialog: English message ids of the
// text domain "dialogs". Kept here, free of the toolkit, for the picker that is still to be built.
#include "core/Translate.h"

namespace qv::texts::dirdialog {

inline constexpr const char* kTextDomain = kDomainDialogs;

inline constexpr const char* kCaption = "Select directory";  // replaced by the caller's title
inline constexpr const char* kDesktop = "Desktop";
inline constexpr const char* kMyDocuments = "My Documents";
inline constexpr const char* kComputer = "Computer";
inline constexpr const char* kNetwork = "Network";
inline constexpr const char* kDirectory = "Directory:";
inline constexpr const char* kShowFiles = "Show files";
inline constexpr const char* kHomeHint = "Go to default folder";
inline constexpr const char* kUpHint = "One folder up";
inline constexpr const char* kNewHint = "Create new folder";
inline constexpr const char* kOk = "OK";
inline constexpr const char* kCancel = "Cancel";

// The tree's context menu: one window, so no two items share an accelerator in any language.
inline constexpr const char* kMenuCreate = "&Create folder";
inline constexpr const char* kMenuDelete = "&Delete folder";
inline constexpr const char* kMenuUpdate = "&Update";
inline constexpr const char* kMenuCancel = "&Cancel";

// Texts built at run time.
inline constexpr const char* kDefaultHint = "Default: ";  // followed by the default folder
inline constexpr const char* kNotFound = "Directory not found:\r\n%s!";
inline constexpr const char* kNewPrompt = "New subdirectory:";
inline constexpr const char* kCannotCreate = "Could not create directory:\r\n%s!";
inline constexpr const char* kDefinitely = "Definitely";
inline constexpr const char* kToRecycleBin = "To recycle bin";
inline constexpr const char* kDeleteQuestion = "Delete \"%s\"";
inline constexpr const char* kDeleteCaption = "Delete directory";
inline constexpr const char* kDeleting = "Deleting: %s";
inline constexpr const char* kMovedToBin = "%s moved to Recycle Bin!";
inline constexpr const char* kDeleted = "%u directories with %u files deleted!";
inline constexpr const char* kCannotDelete = "Error deleting directory:\r\n%s!";

// The selection dialog.
inline constexpr const char* kSelectCaption = "Dialog";  // replaced by the caller's title

}  // namespace qv::texts::dirdialog
