#pragma once
// The main window's texts: captions and hints of its controls (translated when the window is created)
// and the texts it translates when it shows them. English message ids of the default domain; the
// window looks each up with Translate() at the place of use. Kept here, free of the toolkit, so that
// the catalogs hold them whichever way the window is built.
namespace qv::texts::mainwindow {

inline constexpr const char* kCaption = "Restore files from backup";
inline constexpr const char* kGroupRestore = "Restore ";  // gbRestore
inline constexpr const char* kModeFiles = "Files";         // rbFiles
inline constexpr const char* kModeDirectory = "Directory";  // rbDirs
inline constexpr const char* kModeSchedule = "From schedule";  // rbSched
inline constexpr const char* kDirectoryPage = "Restore all files from the selected directory and its subdirectories";
inline constexpr const char* kSchedulePage = "Restore the latest version of each file relative to a given date";
inline constexpr const char* kDate = "Date:";                                     // Label4
inline constexpr const char* kSetMask = "Scan only matching subdirectories:";     // edFilter's label
inline constexpr const char* kSetMaskExample = "(e.g. BD*)";                      // Label7
inline constexpr const char* kDriveMask = "Only for this drive identifier:";      // Label5
inline constexpr const char* kDriveMaskExample = "(e.g. LwE)";                    // Label6
inline constexpr const char* kRestoreTo = "Restore to:";                          // Label1
inline constexpr const char* kChooseTargetHint = "Select where to restore files";  // btDest
inline constexpr const char* kGroupOverwrite = "Overwrite existing files";
inline constexpr const char* kOverwriteAlways = "Allways";  // rbOverwriteAll, spelt as the program has it
inline constexpr const char* kOverwriteOlder = "Only older";
inline constexpr const char* kOverwriteNever = "Never";
inline constexpr const char* kTimeSettingsHint = "Settings for file comparison by timestamp";  // btnTimeSettings
inline constexpr const char* kUnpack = "Unpack gz-files";                     // cbGZip
inline constexpr const char* kOverwriteProtected = "Overwrite write-protected files";  // cbProtected
inline constexpr const char* kStart = "Start";
inline constexpr const char* kStop = "Stop";
inline constexpr const char* kPause = "Pause";
inline constexpr const char* kContinue = "Continue";
inline constexpr const char* kDone = "Done";  // btQuit
// The program information: name, " 64 bit", " (", "Version", " ", version, ") - ", date.
inline constexpr const char* kVersion = "Version";
inline constexpr const char* k64Bit = " 64 bit";
// Title of the directory picker when it chooses the target.
inline constexpr const char* kSelectDestination = "Select destination directory";

}  // namespace qv::texts::mainwindow
