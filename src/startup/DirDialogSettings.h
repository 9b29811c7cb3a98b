#pragma once
// The directory picker's settings: its own section of the program's settings file ("DirDialog" for
// QvRestore), as one plain value. The picker maps it onto its controls and back and never touches the
// file itself.
//
// Keys:
//   History0, History1, ...  text     one history entry per key, numbered from 0 in list order; only
//                                     the numbers 0 to 14 are read (kHistoryLoaded), empty ones skipped;
//                                     every entry is written, however many there are
//   Top                      integer  0 (0 means: centre the picker on the screen)
//   Left, Height             integer  the picker's current values
//   DirWidth, FileWidth      integer  the current widths of the folder side and of the file list
//   Fileview                 Boolean  false (the "Show files" switch)
// Keys of the section that are none of these are kept when the section is written.
#include <cstdint>
#include <string>
#include <vector>

#include "startup/IniFile.h"

namespace qv {

struct TDirDialogSettings {
    static constexpr int kHistoryLoaded = 15;
    std::vector<std::string> History;
    int32_t Top = 0;
    int32_t Left = 0;
    int32_t Height = 0;
    int32_t DirWidth = 0;
    int32_t FileWidth = 0;
    bool Fileview = false;
};

// Reads the section: History is replaced by the entries found; every other key present with a usable
// value replaces its member, the others keep what they held (pass the current layout), except Top and
// Fileview, whose missing keys give 0 and false. A missing or unreadable file, or an empty section
// name, leaves `settings` as it was apart from an empty History. Never writes.
TIniLoad ReadDirDialogSettings(const std::string& iniName, const std::string& section, TDirDialogSettings& settings);

// Writes every key into the section and replaces the file atomically, flushed to disk; the file's other
// sections and the section's unknown keys stay, history keys beyond the entries written go. An entry
// holding a line break cannot be stored and is left out (the result is then false, the rest written).
// False also when the file could not be read or written (it then stays as it was) or a name is empty.
bool WriteDirDialogSettings(const std::string& iniName, const std::string& section, const TDirDialogSettings& settings);

}  // namespace qv
