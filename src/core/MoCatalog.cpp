// The .mo layout (GNU gettext manual, "The Format of GNU MO Files"): a header of seven 32-bit words
// (magic, revision, count N, offset of the original strings' table, offset of the translations' table,
// hash table size and offset), then two tables of N (length, offset) pairs. Each string ends in NUL;
// the length does not count it. A plural entry holds its forms separated by NUL, a context is put in
// front of the msgid with a byte 4 between. The hash table is only a speed-up and is not read here.
#include "core/MoCatalog.h"

#include "core/CaseFold.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

namespace qv {

namespace {

constexpr uint32_t kMagic = 0x950412de;
constexpr uint32_t kMagicSwapped = 0xde120495;
constexpr size_t kHeaderSize = 28;
// Far above any catalog, so a wrong file is not read into memory whole.
constexpr std::uintmax_t kMaxFileSize = 64u << 20;

class TWords {
public:
    TWords(const std::vector<char>& bytes, bool bigEndian) : FBytes(bytes), FBigEndian(bigEndian) {}
    // The word at `offset`; the caller has checked that it lies inside.
    uint32_t At(size_t offset) const {
        const auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(FBytes[offset + i])); };
        return FBigEndian ? (b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3)) : (b(3) << 24 | b(2) << 16 | b(1) << 8 | b(0));
    }

private:
    const std::vector<char>& FBytes;
    bool FBigEndian;
};

uint32_t ReadMagic(const std::vector<char>& bytes) { return TWords(bytes, false).At(0); }

// String `index` of the table at `table`, checked to lie inside the bytes and to end in NUL.
std::optional<std::string_view> TableString(const std::vector<char>& bytes, const TWords& words, size_t table,
                                            size_t index) {
    const uint64_t length = words.At(table + index * 8);
    const uint64_t offset = words.At(table + index * 8 + 4);
    if (offset + length >= bytes.size() || bytes[offset + length] != '\0') return std::nullopt;
    return std::string_view(bytes.data() + offset, length);
}

std::string CharsetOf(std::string_view header) {
    constexpr std::string_view kKey = "charset=";
    const size_t at = header.find(kKey);
    if (at == std::string_view::npos) return {};
    const size_t begin = at + kKey.size();
    const size_t end = header.find_first_of(" \t\r\n;", begin);
    return std::string(header.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
}

bool IsUtf8Compatible(std::string_view charset) {
    for (std::string_view ok : {"UTF-8", "UTF8", "ASCII", "US-ASCII", "ANSI_X3.4-1968"})
        if (SameText(charset, ok)) return true;
    return false;
}

}  // namespace

std::optional<TMoCatalog> TMoCatalog::Parse(std::vector<char> bytes, EError* error) {
    const auto fail = [&](EError e) {
        if (error) *error = e;
        return std::nullopt;
    };
    if (bytes.size() < kHeaderSize) return fail(EError::TooShort);
    const uint32_t magic = ReadMagic(bytes);
    if (magic != kMagic && magic != kMagicSwapped) return fail(EError::BadMagic);
    const TWords words(bytes, magic == kMagicSwapped);
    // The minor revision (low half) only adds information that older readers may skip.
    if ((words.At(4) >> 16) != 0) return fail(EError::UnknownRevision);
    const uint64_t count = words.At(8);
    const uint64_t originals = words.At(12);
    const uint64_t translations = words.At(16);
    for (uint64_t table : {originals, translations})
        if (table + count * 8 > bytes.size()) return fail(EError::BadTable);

    TMoCatalog catalog;
    // Counted against the file's size above, so this is bounded by what was read.
    catalog.FEntries.reserve(static_cast<size_t>(count));
    for (size_t i = 0; i < count; ++i) {
        const auto original = TableString(bytes, words, originals, i);
        const auto translation = TableString(bytes, words, translations, i);
        if (!original || !translation) return fail(EError::BadString);
        if (original->empty()) {
            catalog.FCharset = CharsetOf(*translation);
            continue;
        }
        // Plural entries: "singular\0plural" -> "form0\0form1...".
        const std::string_view key = original->substr(0, original->find('\0'));
        const std::string_view text = translation->substr(0, translation->find('\0'));
        if (!text.empty()) catalog.FEntries.emplace(key, text);
    }
    // The views point into the heap buffer of `bytes`, which moving the vector keeps.
    catalog.FBytes = std::move(bytes);
    if (error) *error = EError::None;
    return catalog;
}

std::optional<TMoCatalog> TMoCatalog::Load(const std::filesystem::path& path, EError* error) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    std::ifstream in(path, std::ios::binary);
    if (ec || size > kMaxFileSize || !in) {
        if (error) *error = EError::Unreadable;
        return std::nullopt;
    }
    std::vector<char> bytes(static_cast<size_t>(size));
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        if (error) *error = EError::Unreadable;
        return std::nullopt;
    }
    return Parse(std::move(bytes), error);
}

std::optional<std::string_view> TMoCatalog::Find(std::string_view msgid) const {
    const auto it = FEntries.find(msgid);
    if (it == FEntries.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string_view> TMoCatalog::Find(std::string_view context, std::string_view msgid) const {
    std::string key;
    key.reserve(context.size() + 1 + msgid.size());
    key.append(context).append(1, '\4').append(msgid);
    return Find(key);
}

std::vector<std::string> CatalogLanguages(std::string_view languageList) {
    std::vector<std::string> out;
    const auto add = [&](std::string code) {
        if (!code.empty() && std::find(out.begin(), out.end(), code) == out.end()) out.push_back(std::move(code));
    };
    size_t begin = 0;
    while (begin <= languageList.size()) {
        const size_t end = std::min(languageList.find(':', begin), languageList.size());
        std::string_view entry = languageList.substr(begin, end - begin);
        begin = end + 1;
        if (entry == "C" || entry == "POSIX" || entry.substr(0, 2) == "C.") break;
        // "de_DE.UTF-8@euro": the catalogs are looked for as "de_DE", then "de".
        const std::string code(entry.substr(0, entry.find_first_of(".@")));
        add(code);
        add(code.substr(0, code.find('_')));
    }
    return out;
}

std::optional<TMoCatalog> LoadCatalog(const std::filesystem::path& localeDir,
                                      const std::vector<std::string>& languages, std::string_view domain) {
    std::filesystem::path file(std::string(domain) + ".mo");
    for (const std::string& language : languages) {
        auto catalog = TMoCatalog::Load(localeDir / language / "LC_MESSAGES" / file);
        if (catalog && (catalog->Charset().empty() || IsUtf8Compatible(catalog->Charset()))) return catalog;
    }
    return std::nullopt;
}

}  // namespace qv
