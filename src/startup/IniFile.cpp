// The settings file through SimpleIni: case-insensitive names, first of duplicate keys, atomic saves.
#include "startup/IniFile.h"

#include "startup/IniFileIo.h"

#include "core/SystemError.h"

#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <charconv>
#include <string>

namespace qv {

// Keeps SimpleIni out of the header. Load replaces the whole object, so these two options are set
// in the constructor and hold for every fresh instance.
struct TIniFile::TData {
    CSimpleIniA Ini;
    TData() {
        Ini.SetMultiKey(true);  // keep another program's duplicate keys; reads take the first
        Ini.SetSpaces(false);   // "key=value" as the platform's own functions write it
    }
};

namespace {

// The length 3 is given explicitly because the set itself contains a NUL; a view built from the
// bare literal would end before it and let NUL bytes through.
bool HasLineBreakOrNul(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Returns a view into the caller's buffer, which must outlive the result.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Names that a later read would see differently (or as a section or comment) are refused.
bool UsableSection(std::string_view section) {
    // A "]" inside the name would end the section header early when the file is read again.
    return !Trimmed(section).empty() && section.find(']') == std::string_view::npos && !HasLineBreakOrNul(section);
}

bool UsableKey(std::string_view key) {
    const std::string_view k = Trimmed(key);
    // Comparing the sizes refuses a key with blanks at either end, since " Top" would be read back
    // as "Top". The test for an empty key must come first, because front() needs at least one
    // character.
    return !k.empty() && k.size() == key.size() && key.find('=') == std::string_view::npos &&
           key.front() != '[' && key.front() != ';' && key.front() != '#' && !HasLineBreakOrNul(key);
}

// ASCII only, as the parser matches names: two names that differ in another letter are two keys.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Changes value only on success, so a caller may preset it with a default.
bool ParseWholeNumber(std::string_view text, int32_t& value) {
    text = Trimmed(text);
    // std::from_chars takes a minus sign but no plus sign, so the plus is removed here. Requiring
    // a digit after it keeps "+-5" from being read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    }
    int32_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    // The whole text must be used up: "12px" is refused because parsing stops at "p", and
    // "2147483648" because it exceeds 32 bits.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    value = v;
    return true;
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : FFileName(std::move(fileName)), FData(std::make_unique<TData>()) {}

// Defined here because the unique_ptr can only delete TData where the type is complete.
TIniFile::~TIniFile() = default;

TIniLoad TIniFile::Load() {
    // Starts from an empty object, so that nothing from an earlier load or write is mixed in and
    // every early return below leaves empty content.
    FData = std::make_unique<TData>();
    std::string content;
    const int err = ReadWholeFile(FFileName, content);
    if (IsNoEntryError(err) || err == errNotFolder) return FLoad = TIniLoad::ilMissing;
    if (err) return FLoad = TIniLoad::ilUnreadable;
    // The parser stops at a NUL byte and would drop the rest on the next save.
    if (content.find('\0') != std::string::npos) return FLoad = TIniLoad::ilUnparsable;
    if (FData->Ini.LoadData(content) < 0) {
        // Discards whatever was parsed before the failure.
        FData = std::make_unique<TData>();
        return FLoad = TIniLoad::ilUnparsable;
    }
    return FLoad = TIniLoad::ilLoaded;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
    // A null default tells a missing key from an empty value: "Source=" yields an empty text, not
    // defaultValue. The std::string copies are needed because a string_view need not end in a NUL.
    const char* v = FData->Ini.GetValue(std::string(section).c_str(), std::string(key).c_str(), nullptr);
    return v ? std::string(v) : std::string(defaultValue);
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const {
    const char* v = FData->Ini.GetValue(std::string(section).c_str(), std::string(key).c_str(), nullptr);
    int32_t value = defaultValue;
    return v && ParseWholeNumber(v, value) ? value : defaultValue;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    // The default travels as 1 or 0, so a value that is no whole number, such as "yes", falls back
    // to it, while "-1" counts as true.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::KeyExists(std::string_view section, std::string_view key) const {
    return FData->Ini.GetValue(std::string(section).c_str(), std::string(key).c_str(), nullptr) != nullptr;
}

bool TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view text) {
    // All checks come before the first change, so a refused call leaves the content as it was.
    if (!UsableSection(section) || !UsableKey(key) || HasLineBreakOrNul(text)) return false;
    const std::string sectionName(section);
    // An existing key keeps the spelling it has in the file.
    std::string keyName(key);
    CSimpleIniA::TNamesDepend keys;
    if (FData->Ini.GetAllKeys(sectionName.c_str(), keys)) {
        for (const auto& entry : keys) {
            if (SameNameIgnoringCase(entry.pItem, keyName)) {
                keyName = entry.pItem;
                break;
            }
        }
    }
    // The final true replaces all lines of the key by one. As duplicate keys are allowed, the
    // value would otherwise be added as another line, and reads would still give the old first
    // one.
    return FData->Ini.SetValue(sectionName.c_str(), keyName.c_str(), std::string(text).c_str(), nullptr, true) >= 0;
}

bool TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    return WriteString(section, key, std::to_string(value));
}

bool TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}

// Returns copies, so a caller may delete keys while looping over the result, as
// WriteDirDialogSettings does.
std::vector<std::string> TIniFile::KeyNames(std::string_view section) const {
    CSimpleIniA::TNamesDepend keys;
    std::vector<std::string> names;
    if (!FData->Ini.GetAllKeys(std::string(section).c_str(), keys)) return names;
    // GetAllKeys gives no file order, so the names are sorted by the position at which they were
    // loaded.
    keys.sort(CSimpleIniA::Entry::LoadOrder());
    for (const auto& entry : keys) {
        // A duplicate key is listed once per line.
        if (names.empty() || !SameNameIgnoringCase(names.back(), entry.pItem)) names.emplace_back(entry.pItem);
    }
    return names;
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    // The final true also removes the section once its last key is gone; a later WriteString
    // creates it again.
    FData->Ini.Delete(std::string(section).c_str(), std::string(key).c_str(), true);
}

// A null key stands for the whole section.
void TIniFile::EraseSection(std::string_view section) { FData->Ini.Delete(std::string(section).c_str(), nullptr, true); }

std::string TIniFile::Text() const {
    std::string out;
    FData->Ini.Save(out);
    return out;
}

bool TIniFile::Save() {
    // After an unreadable load the content is empty, and saving it would replace a file that does
    // exist. The state starts as ilMissing, so Load must come before Save if existing content is
    // to be kept.
    if (FLoad == TIniLoad::ilUnreadable) return false;
    return ReplaceFileAtomically(FFileName, Text()) == 0;
}

namespace {

// Load, change and save in one step. When change returns false nothing is saved, so a refused
// value leaves the file untouched.
template <typename TChange>
bool ChangeIniFile(const std::string& fileName, TChange change) {
    TIniFile ini(fileName);
    if (ini.Load() == TIniLoad::ilUnreadable) return false;
    return change(ini) && ini.Save();
}

}  // namespace

bool WriteIniString(const std::string& fileName, std::string_view section, std::string_view key,
                    std::string_view text) {
    return ChangeIniFile(fileName, [&](TIniFile& ini) { return ini.WriteString(section, key, text); });
}

bool WriteIniInteger(const std::string& fileName, std::string_view section, std::string_view key, int32_t value) {
    return ChangeIniFile(fileName, [&](TIniFile& ini) { return ini.WriteInteger(section, key, value); });
}

// Like its siblings, this reads and rewrites the whole file on each call; to set several values,
// use one TIniFile and a single Save.
bool WriteIniBool(const std::string& fileName, std::string_view section, std::string_view key, bool value) {
    return ChangeIniFile(fileName, [&](TIniFile& ini) { return ini.WriteBool(section, key, value); });
}

bool EraseIniSection(const std::string& fileName, std::string_view section) {
    TIniFile ini(fileName);
    switch (ini.Load()) {
        case TIniLoad::ilMissing: return true;
        case TIniLoad::ilUnreadable: return false;
        // An unparsable file goes on with empty content. Erasing then changes nothing, so the
        // comparison below returns true without replacing the file.
        default: break;
    }
    // Nothing to erase: the file stays untouched.
    const std::string before = ini.Text();
    // Both texts compared come from Text(), so mere formatting differences from the file on disk
    // do not cause a save.
    ini.EraseSection(section);
    return ini.Text() == before || ini.Save();
}

bool FlushIniFile(const std::string& fileName) { return SyncFileAndFolder(fileName) == 0; }

}  // namespace qv
