#pragma once
// The main window's own texts beyond its described captions (MainWindowTexts.h): the backup browser,
// the status of a run and the names that screen readers announce. English message ids of the default
// domain, looked up with Translate() at the place of use.
namespace qv::texts::window {

// Accessible names and hints.
inline constexpr const char* kBackupFolders = "Backup folders";                // ShellTreeView
inline constexpr const char* kFilesOfFolder = "Files of the selected folder";  // ShellListView
inline constexpr const char* kSelectedFolder = "Selected folder";              // laFolder
inline constexpr const char* kReadingFolder = "Reading the folder";            // busy bar below the tree
inline constexpr const char* kProgress = "Progress";                           // ProgressBar
inline constexpr const char* kProgramInformation = "Program information";      // btInfo
inline constexpr const char* kOpenTarget = "Open target folder";               // after a run

// The status of a run beside the file bar: items done (restored, kept or failed), bytes restored,
// the rate, and the time left when the run knows how many items it has.
inline constexpr const char* kRunDone = "%u files done, %s at %s/s";
inline constexpr const char* kRunDoneOf = "%u of %u files done, %s at %s/s";
inline constexpr const char* kRunDoneLeft = "%u of %u files done, %s at %s/s, about %s left";

// The backup browser.
inline constexpr const char* kCouldNotRead = "%s could not be read: %s";  // folder or archive, reason
inline constexpr const char* kNotInArchive = "not in the archive";
inline constexpr const char* kColumnName = "Name";
inline constexpr const char* kColumnSize = "Size";
inline constexpr const char* kColumnType = "Type";
inline constexpr const char* kColumnDate = "Date modified";
inline constexpr const char* kFileOfType = "%s file";  // "%s" is the name's ending in capitals: "QQQ file"
inline constexpr const char* kFile = "File";           // a name without ending
inline constexpr const char* kStoredCompressed = "%s (compressed)";  // "%s" is the type
inline constexpr const char* kStoredEncrypted = "%s (encrypted)";
inline constexpr const char* kStoredBoth = "%s (compressed and encrypted)";

}  // namespace qv::texts::window
