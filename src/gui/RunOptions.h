#pragma once
// What a run reads from the window: the selections and options, gathered on the window thread and
// read by the engine's thread. No toolkit.
#include <cstdint>
#include <string>
#include <vector>

#include "restore/Frontend.h"

namespace qv {

struct TRunOptions {
    TRestoreMode Mode = TRestoreMode::rmFiles;
    std::string Target;                    // the target field's text
    TOverwriteMode Overwrite = TOverwriteMode::omNever;
    bool Protected = true;                 // overwrite write-protected targets
    bool Unpack = true;                    // unpack ".gz"/".gze"
    TCalendarDay Day;                      // reference date of mode From schedule
    std::string SetMask = "*.*";
    std::string DriveMask;
    std::string Folder;                    // the tree's selected folder ("…/arch.zip/sub/" inside an archive)
    std::vector<std::string> Files;        // the list's selected files, in list order
    int32_t DeltaTime = 2;
    bool DstIgnore = false;
};

}  // namespace qv
