// Section "Config" of the settings file, read and written key by key in the order of its table.
#include "startup/ConfigSettings.h"

#include "core/FileTimes.h"
#include "core/SysInfo.h"

#include <variant>

namespace qv {

namespace {

// The day number of 1970-01-01 when days are counted from 1899-12-30. It shifts a count from 1970:
// 2013-01-01 is day 15706 there, and 15706 + 25569 = 41275.
constexpr int32_t kDayNumberOf1970 = 25569;

// Accepts every number: a stored 7 or -1 becomes msSchedule and is written back as 2.
TModeSetting ModeFromNumber(int32_t n) {
    if (n == 1) return TModeSetting::msFiles;
    if (n == 0) return TModeSetting::msDirectory;
    return TModeSetting::msSchedule;
}

int32_t NumberOfMode(TModeSetting mode) {
    switch (mode) {
        case TModeSetting::msFiles: return 1;
        case TModeSetting::msDirectory: return 0;
        default: return 2;
    }
}

// Merges several lambdas into one callable for std::visit, which picks the overload by the type of
// the member pointer. Without the using line the inherited call operators would be ambiguous.
template <typename... Ts>
struct TOverloaded : Ts... {
    using Ts::operator()...;
};
// Lets the lambda types, which cannot be spelled out, be deduced from the braces.
template <typename... Ts>
TOverloaded(Ts...) -> TOverloaded<Ts...>;

// The keys of section "Config" in the order in which they are read and written.
struct TKey {
    const char* Name;
    // The pointer type held here selects the conversion in both reading and writing. A setting of
    // one of these four types needs only a row in kKeys; a new type needs a lambda in both visits.
    std::variant<int32_t TConfigSettings::*, bool TConfigSettings::*, std::string TConfigSettings::*,
                 TModeSetting TConfigSettings::*>
        Member;
};

// One table drives both directions, so a key cannot be read under one name and written under
// another. Renaming an entry makes values already stored under the old name unread.
const TKey kKeys[] = {
    {"Top", &TConfigSettings::Top},
    {"Left", &TConfigSettings::Left},
    {"Height", &TConfigSettings::Height},
    {"Width", &TConfigSettings::Width},
    {"Split", &TConfigSettings::Split},
    {"Source", &TConfigSettings::Source},
    {"Target", &TConfigSettings::Target},
    {"Mode", &TConfigSettings::Mode},
    {"ReadProtected", &TConfigSettings::ReadProtected},
    {"Unpack", &TConfigSettings::Unpack},
    {"Timespan", &TConfigSettings::Timespan},
    {"IgnoreDst", &TConfigSettings::IgnoreDst},
    {"RestoreDate", &TConfigSettings::RestoreDate},
    {"SubDirMask", &TConfigSettings::SubDirMask},
    {"DriveID", &TConfigSettings::DriveID},
};

}  // namespace

TConfigSettings DefaultConfigSettings(int32_t top, int32_t left, int32_t height, int32_t width) {
    TConfigSettings s;
    s.Top = top;
    s.Left = left;
    s.Height = height;
    s.Width = width;
    // The member's own initialiser is 0, which would mean 1899-12-30, so the date has to be set
    // here.
    s.RestoreDate = TodayDayNumber();
    return s;
}

TIniLoad ReadConfigSettings(const std::string& iniName, TConfigSettings& s) {
    TIniFile ini(iniName);
    const TIniLoad load = ini.Load();
    // Runs after a failed load too: the object is then empty, and each read hands back the
    // member's present value as its default.
    for (const TKey& k : kKeys) {
        std::visit(TOverloaded {
                       [&](int32_t TConfigSettings::*m) { s.*m = ini.ReadInteger(kConfigSection, k.Name, s.*m); },
                       [&](bool TConfigSettings::*m) { s.*m = ini.ReadBool(kConfigSection, k.Name, s.*m); },
                       [&](std::string TConfigSettings::*m) { s.*m = ini.ReadString(kConfigSection, k.Name, s.*m); },
                       [&](TModeSetting TConfigSettings::*m) {
                           // The present mode goes in as a number and comes back through
                           // ModeFromNumber, so a missing key leaves it unchanged.
                           s.*m = ModeFromNumber(ini.ReadInteger(kConfigSection, k.Name, NumberOfMode(s.*m)));
                       },
                   },
                   k.Member);
    }
    return load;
}

bool WriteConfigSettings(const std::string& iniName, const TConfigSettings& s) {
    TIniFile ini(iniName);
    // Loading first brings in the other sections, which Save would otherwise drop from the file.
    if (ini.Load() == TIniLoad::ilUnreadable) return false;
    bool all = true;
    for (const TKey& k : kKeys) {
        // The &= does not short-circuit, so a refused text does not keep the later keys from being
        // written.
        all &= std::visit(TOverloaded {
                              [&](int32_t TConfigSettings::*m) { return ini.WriteInteger(kConfigSection, k.Name, s.*m); },
                              [&](bool TConfigSettings::*m) { return ini.WriteBool(kConfigSection, k.Name, s.*m); },
                              [&](std::string TConfigSettings::*m) { return ini.WriteString(kConfigSection, k.Name, s.*m); },
                              [&](TModeSetting TConfigSettings::*m) {
                                  return ini.WriteInteger(kConfigSection, k.Name, NumberOfMode(s.*m));
                              },
                          },
                          k.Member);
    }
    // Save stands first so that it runs even when one key was refused.
    return ini.Save() && all;
}

std::string SettingsFileName(const std::string& appPath) { return appPath + PrgName() + ".ini"; }

int32_t DayNumberOfDate(int year, int month, int day) {
    return static_cast<int32_t>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                                kDayNumberOf1970);
}

}  // namespace qv
