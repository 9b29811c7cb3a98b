// The directory picker's section of the settings file.
#include "startup/DirDialogSettings.h"

#include <cctype>

namespace qv {

namespace {

constexpr std::string_view kHistory = "History";

// Numbers are not padded: 0 gives "History0", 12 gives "History12".
std::string HistoryKey(size_t i) { return std::string(kHistory) + std::to_string(i); }

// "History" followed by digits only, in any letter case.
bool IsHistoryKey(std::string_view key) {
    // At least one digit must follow, so a key named just "History" is not taken for an entry.
    if (key.size() <= kHistory.size()) return false;
    for (size_t i = 0; i < kHistory.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(key[i])) != std::tolower(static_cast<unsigned char>(kHistory[i])))
            return false;
    for (size_t i = kHistory.size(); i < key.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(key[i]))) return false;
    return true;
}

}  // namespace

TIniLoad ReadDirDialogSettings(const std::string& iniName, const std::string& section, TDirDialogSettings& s) {
    // Cleared before loading, so no early return leaves entries from an earlier call.
    s.History.clear();
    TIniFile ini(iniName);
    const TIniLoad load = ini.Load();
    // Leaves before Top and Fileview are reset, so without a loaded file they keep the caller's
    // values.
    if (load != TIniLoad::ilLoaded || section.empty()) return load;
    // A gap does not end the list: with only History0 and History2 stored, both are read, and the
    // next write numbers them 0 and 1.
    for (int i = 0; i < TDirDialogSettings::kHistoryLoaded; ++i) {
        std::string entry = ini.ReadString(section, HistoryKey(static_cast<size_t>(i)), "");
        if (!entry.empty()) s.History.push_back(std::move(entry));
    }
    // The default is 0 and not the present value, because 0 asks for a centred picker.
    s.Top = ini.ReadInteger(section, "Top", 0);
    s.Left = ini.ReadInteger(section, "Left", s.Left);
    s.Height = ini.ReadInteger(section, "Height", s.Height);
    s.DirWidth = ini.ReadInteger(section, "DirWidth", s.DirWidth);
    s.FileWidth = ini.ReadInteger(section, "FileWidth", s.FileWidth);
    s.Fileview = ini.ReadBool(section, "Fileview", false);
    return load;
}

bool WriteDirDialogSettings(const std::string& iniName, const std::string& section, const TDirDialogSettings& s) {
    if (iniName.empty() || section.empty()) return false;
    TIniFile ini(iniName);
    if (ini.Load() == TIniLoad::ilUnreadable) return false;
    // The old history goes as a whole: a shorter list leaves no stale numbers behind.
    for (const std::string& key : ini.KeyNames(section))
        if (IsHistoryKey(key)) ini.DeleteKey(section, key);
    bool all = true;
    // Advances only when an entry was stored, so a refused one leaves no gap: of three entries
    // with the second refused, the third becomes History1.
    size_t number = 0;
    for (const std::string& entry : s.History) {
        if (ini.WriteString(section, HistoryKey(number), entry)) ++number;
        else all = false;
    }
    ini.WriteInteger(section, "Top", s.Top);
    ini.WriteInteger(section, "Left", s.Left);
    ini.WriteInteger(section, "Height", s.Height);
    ini.WriteInteger(section, "DirWidth", s.DirWidth);
    ini.WriteInteger(section, "FileWidth", s.FileWidth);
    ini.WriteBool(section, "Fileview", s.Fileview);
    if (!ini.Save()) return false;
    // The flush comes before the test of all, so what was saved is made durable even when an entry
    // was left out.
    return FlushIniFile(iniName) && all;
}

}  // namespace qv
