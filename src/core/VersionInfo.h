#pragma once
// The version record that the build embeds in every executable, and the reader for it.
#include <string>

namespace qv {

// The strings of one version record; empty when absent.
struct TVersionInfo {
    std::string Company;       // "CompanyName"
    std::string Description;   // "FileDescription"
    std::string Version;       // "FileVersion"
    std::string InternalName;  // "InternalName"
    std::string Copyright;     // "LegalCopyright"
    std::string Comments;      // "Comments"
};

// Reads the version record of an executable file: on Linux the ELF section ".qvversion", in any other
// file the first well-formed record after the marker. Every read is bounded by the file's size.
// Clears all six fields first; false when the file cannot be read or holds no record.
bool ReadVersionInfo(const std::string& fileName, TVersionInfo& info);

// Parses one record: the marker "QVVERSIONINFO1", NUL, then "Key=Value" strings each ending in NUL,
// ended by an empty string. Unknown keys are skipped. False unless the marker and the end are there.
bool ParseVersionRecord(const char* data, size_t size, TVersionInfo& info);

// The program-wide record of the program's own file, filled by GetProgramVersion at start.
TVersionInfo& ProgramVersionInfo();

}  // namespace qv
