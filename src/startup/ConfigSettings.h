#pragma once
// The main window's settings: section "Config" of the settings file, as one plain value.
//
// The window reads them once when it is created and writes them once when it is closed normally;
// it maps the value onto its controls and back, and never touches the file itself. The settings file
// is SettingsFileName(AppPath) ("~/.config/Quorvel5/qvrestore.ini"); the directory picker keeps its
// own section kDirDialogSection in the same file through the routines of startup/IniFile.h.
//
// Keys, types and defaults (read and written in this order):
//   Top, Left, Height, Width  integer  the window's design values (outer geometry, screen pixels)
//   Split                     integer  201 (left edge of the splitter: the width of the tree)
//   Source, Target            text     empty
//   Mode                      integer  1: read 1 = Files, 0 = Directory, any other = From schedule;
//                                      written Files 1, Directory 0, From schedule 2
//   ReadProtected, Unpack     Boolean  true ("Overwrite write-protected files", "Unpack gz-files")
//   Timespan                  integer  2 (tolerance in seconds; used as stored, even outside 1..7200)
//   IgnoreDst                 Boolean  false (the one-hour allowance)
//   RestoreDate               integer  today's local date as a day number (days since 1899-12-30)
//   SubDirMask                text     "*.*" (backup-set mask)
//   DriveID                   text     empty (drive mask)
// Booleans are read as true when the stored whole number is not 0 ("5" is true) and written "1"/"0";
// a missing key or one that is not a whole number keeps the default.
#include <cstdint>
#include <string>

#include "startup/IniFile.h"

namespace qv {

inline constexpr const char* kConfigSection = "Config";
inline constexpr const char* kDirDialogSection = "DirDialog";

// The restore mode as the settings file numbers it.
enum class TModeSetting : int32_t {
    msDirectory = 0,
    msFiles = 1,
    msSchedule = 2,
};

struct TConfigSettings {
    int32_t Top = 0;
    int32_t Left = 0;
    int32_t Height = 0;
    int32_t Width = 0;
    int32_t Split = 201;
    std::string Source;
    std::string Target;
    TModeSetting Mode = TModeSetting::msFiles;
    bool ReadProtected = true;
    bool Unpack = true;
    int32_t Timespan = 2;
    bool IgnoreDst = false;
    int32_t RestoreDate = 0;  // whole days since 1899-12-30 (DayNumberOfDate); QDate: julian day - 2415019
    std::string SubDirMask = "*.*";
    std::string DriveID;
};

// The defaults of the table with the window's design geometry and today's date.
TConfigSettings DefaultConfigSettings(int32_t top, int32_t left, int32_t height, int32_t width);

// Reads section "Config" of `iniName`: every key present with a usable value replaces its member, every
// other member keeps the value it had (pass DefaultConfigSettings). A missing, unreadable or unparsable
// file leaves all members as they were; the file is never written. Returns what was found.
TIniLoad ReadConfigSettings(const std::string& iniName, TConfigSettings& settings);

// Writes every key of section "Config", in the table's order, and replaces the file atomically; the
// file's other sections and keys stay. A text holding a line break cannot be stored: its key keeps
// the value it had, the other keys are written, and the result is false. False also when the file
// could not be read or written (it then stays as it was).
bool WriteConfigSettings(const std::string& iniName, const TConfigSettings& settings);

// The settings file of the running program: appPath (with trailing delimiter) + PrgName() + ".ini".
std::string SettingsFileName(const std::string& appPath);

// Whole days since 1899-12-30 of a calendar date: 2013-01-01 gives 41275.
int32_t DayNumberOfDate(int year, int month, int day);
// Today's local date as such a day number.
int32_t TodayDayNumber();

}  // namespace qv
