#pragma once
// The program's settings file: an INI file (sections in square brackets, lines of key=value) in UTF-8.
//
// Section and key names match without regard to letter case (ASCII), as the private-profile files of
// the backup program's platform do. Integers are written in decimal, Booleans as "1" and "0"; a key
// that is missing, or whose value is not a whole number where one is expected, gives the default.
// Text values are kept as their bytes (no conversion); values never hold a line break.
//
// Writing never loses the user's file: the new content goes to a temporary file beside it, is flushed
// to disk and then renamed over the old one, so a crash or a full disk leaves the old file whole.
// Sections and keys the program does not know (another program's, the directory picker's) are kept
// on every write, with the comments in front of them; a line without "=" and comments after the
// last entry are not kept. A key that occurs twice keeps both lines until it is written (then one
// line, where the first was, keeps its spelling); reading gives the first.
//
// Not thread-safe: one object belongs to one thread; the free routines may be called from any thread
// but two writers of the same file at once may lose one of the changes.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// What Load found.
enum class TIniLoad {
    ilLoaded,      // read and parsed
    ilMissing,     // no such file: empty content
    ilUnparsable,  // not a text file (it holds NUL bytes): empty content; a Save replaces it
    ilUnreadable,  // could not be read (a folder, a named pipe, no permission, an I/O error): empty; Save refuses
};

class TIniFile {
public:
    explicit TIniFile(std::string fileName);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::string& FileName() const { return FFileName; }

    // Reads the file, replacing what the object held. Never writes.
    TIniLoad Load();
    TIniLoad LoadState() const { return FLoad; }

    // The stored text, or `defaultValue` when the key is missing.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // The stored whole number (optional sign, decimal digits, inside the 32-bit range; blanks around it
    // allowed), or `defaultValue` for a missing key or any other text.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const;
    // ReadInteger(key, 1 or 0) != 0: "5" is true, "0" false, "yes" gives the default.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    bool KeyExists(std::string_view section, std::string_view key) const;
    // The names of the section's keys as the file spells them, in file order, each once; empty when
    // there is no such section.
    std::vector<std::string> KeyNames(std::string_view section) const;

    // Sets the key in memory (added at the end of its section, the section at the end of the file).
    // False, and nothing changed, for a text holding a line break or NUL, an empty key, a key holding
    // "=", a section holding "]", or names with line breaks: such a value could not be read back.
    bool WriteString(std::string_view section, std::string_view key, std::string_view text);
    bool WriteInteger(std::string_view section, std::string_view key, int32_t value);
    bool WriteBool(std::string_view section, std::string_view key, bool value);
    // Removes every line of the key (in memory); nothing happens when there is none.
    void DeleteKey(std::string_view section, std::string_view key);
    // Removes the section with all its keys (in memory); true also when there was none.
    void EraseSection(std::string_view section);

    // Writes the content to the file, replacing it atomically (see above). False when the file could
    // not be read at Load (it is left alone) or could not be written (it stays as it was).
    bool Save();
    // The content as it would be saved.
    std::string Text() const;

private:
    struct TData;
    std::string FFileName;
    std::unique_ptr<TData> FData;
    TIniLoad FLoad = TIniLoad::ilMissing;
};

// The writing routines of the directory picker and of anyone who changes one value: each loads the
// file, changes it and saves it at once as TIniFile::Save does. True on success. A file that could not
// be read is left alone (false); one that is not a text file is replaced.
bool WriteIniString(const std::string& fileName, std::string_view section, std::string_view key,
                    std::string_view text);
bool WriteIniInteger(const std::string& fileName, std::string_view section, std::string_view key, int32_t value);
bool WriteIniBool(const std::string& fileName, std::string_view section, std::string_view key, bool value);
// Removes the whole section; true also when the file or the section did not exist (nothing is created).
bool EraseIniSection(const std::string& fileName, std::string_view section);
// Makes the last writes of the file durable (its folder's entry included). True on success, false
// when the file does not exist or the system refused.
bool FlushIniFile(const std::string& fileName);

}  // namespace qv
