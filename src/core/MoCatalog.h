#pragma once
// A reader of GNU message catalogs (".mo" files) that needs no gettext library: the documented binary
// format in either byte order. For the programs built where no libintl is at hand (Windows).
// Portable C++ only, so it builds for every system as it is.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qv {

class TMoCatalog {
public:
    // Why bytes were refused as a catalog.
    enum class EError {
        None,
        Unreadable,       // the file could not be read (or is larger than any catalog)
        TooShort,         // shorter than the fixed header
        BadMagic,         // neither byte order's magic number
        UnknownRevision,  // a major revision other than 0: the layout is not known
        BadTable,         // a string table lies outside the file
        BadString,        // a string lies outside the file or does not end in NUL
    };

    // Reads a catalog from its bytes. Every table and string must lie inside them and every string must
    // end in NUL; the first failure refuses the whole catalog. Entries with an empty translation are left
    // out (gettext treats them as untranslated).
    static std::optional<TMoCatalog> Parse(std::vector<char> bytes, EError* error = nullptr);
    // Reads the file at `path`; nullopt (and why) when it cannot be read or parsed.
    static std::optional<TMoCatalog> Load(const std::filesystem::path& path, EError* error = nullptr);

    TMoCatalog(TMoCatalog&&) = default;
    TMoCatalog& operator=(TMoCatalog&&) = default;
    // The entries point into the bytes: a copy would have to rebuild them, and nothing needs one.
    TMoCatalog(const TMoCatalog&) = delete;
    TMoCatalog& operator=(const TMoCatalog&) = delete;

    // The translation of `msgid`, or nullopt when the catalog has none. A plural entry is found by its
    // singular text and gives its first form.
    std::optional<std::string_view> Find(std::string_view msgid) const;
    // The same for a text with a context (msgctxt).
    std::optional<std::string_view> Find(std::string_view context, std::string_view msgid) const;

    // The character set named by the catalog's header ("UTF-8"); empty when it names none.
    const std::string& Charset() const { return FCharset; }
    // The number of translated entries (the header not counted).
    size_t Size() const { return FEntries.size(); }

private:
    TMoCatalog() = default;

    std::vector<char> FBytes;
    std::unordered_map<std::string_view, std::string_view> FEntries;  // views into FBytes
    std::string FCharset;
};

// The language codes to try, in order, for a gettext language list such as "de_AT:fr" or "de_DE.UTF-8@euro":
// each entry less its character set and modifier, then its language alone ("de_AT", "de", "fr").
// "C" and "POSIX" entries stand for the untranslated texts and end the list.
std::vector<std::string> CatalogLanguages(std::string_view languageList);

// "<localeDir>/<language>/LC_MESSAGES/<domain>.mo" for the first of `languages` that has a catalog
// with UTF-8 (or ASCII) texts; nullopt when none has.
std::optional<TMoCatalog> LoadCatalog(const std::filesystem::path& localeDir,
                                      const std::vector<std::string>& languages, std::string_view domain);

}  // namespace qv
