#pragma once
// The texts of the password dialog, the message boxes and the information dialog: English message ids
// of the text domain "dialogs", translated when a dialog is created or shows a text. Kept here, free of
// the toolkit, so that the catalogs hold them whichever way the dialogs are built.
#include "core/Translate.h"

namespace qv::texts::dialogs {

inline constexpr const char* kTextDomain = kDomainDialogs;

// Password dialog.
inline constexpr const char* kPasswordCaption = "Dialog";  // replaced by the caller's title
inline constexpr const char* kPasswordLabel = "Password:";
inline constexpr const char* kPasswordHint = "Password";   // grey text in the empty field
inline constexpr const char* kGroupKeyLength = "AES encryption depth:";
inline constexpr const char* kKeyAutomatic = "Automatic";
inline constexpr const char* kKey128 = "128 bit";
inline constexpr const char* kKey256 = "256 bit";
inline constexpr const char* kSkip = "Skip";
inline constexpr const char* kOk = "OK";
inline constexpr const char* kCancel = "Cancel";

// Captions of the message boxes by their type (a box without a title of its own).
inline constexpr const char* kWarning = "Warning";
inline constexpr const char* kError = "Error";
inline constexpr const char* kInformation = "Information";  // also the information dialog's caption
inline constexpr const char* kConfirm = "Confirm";

// Information dialog.
inline constexpr const char* kDetails = "&Details";

}  // namespace qv::texts::dialogs
