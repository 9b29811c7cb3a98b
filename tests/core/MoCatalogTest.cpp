// The .mo reader against catalogs that msgfmt made at build time from tests/core/catalogs/*.po: both
// byte orders, with and without a hash table; damaged copies of them; and, where glibc's gettext is at
// hand, the same look-ups through it. Built for Linux and for Windows (run there under wine).
#include "core/MoCatalog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#ifndef _WIN32
#include "TranslationFixture.h"

#include <libintl.h>
#endif

using namespace qv;

namespace {

const std::filesystem::path kFixtures = QV_MO_FIXTURES;

// One look-up and its answer. A null Context calls for the look-up without context, which is a
// different key from any entry that has one: "Open" alone is "Offen", with "button" it is
// "Öffnen".
struct TLookup {
    const char* Context;  // nullptr: none
    const char* Msgid;
    const char* Expected;  // nullptr: the catalog has no translation
};

// What tests/core/catalogs/sample.po says.
const TLookup kSample[] = {
    {nullptr, "Quorvel is terminated!", "Quorvel wird beendet!"},
    {nullptr, "Corrupt file", "Beschädigte Datei"},
    {nullptr, "Price in €: %s", "Preis in €: %s"},
    {nullptr, "To restore encrypted file:\r\n%s\r\nrequires a password!",
     "Zum Wiederherstellen der verschlüsselten Datei:\r\n%s\r\nwird ein Passwort benötigt!"},
    {nullptr, "Open", "Offen"},
    {"button", "Open", "Öffnen"},
    {nullptr, "%u file", "%u Datei"},
    // msgfmt leaves fuzzy and untranslated entries out; a plural is found by its singular only.
    {nullptr, "Fuzzy text", nullptr},
    {nullptr, "Untranslated", nullptr},
    {nullptr, "%u files", nullptr},
    {nullptr, "", nullptr},
    {nullptr, "Corrupt", nullptr},
    {"menu", "Open", nullptr},
};
// Counts the entries with an Expected text in kSample and must change along with them. The header,
// stored under the empty msgid, is not counted and not found by a look-up.
constexpr size_t kSampleEntries = 7;

// A file that cannot be opened gives an empty vector and no error, so callers check the size or
// compare the contents.
std::vector<char> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

std::optional<std::string_view> Look(const TMoCatalog& catalog, const TLookup& c) {
    return c.Context ? catalog.Find(c.Context, c.Msgid) : catalog.Find(c.Msgid);
}

// A failed ASSERT_TRUE leaves only this function: the remaining look-ups of that catalog are
// skipped, while the calling test goes on. The name tells in the messages which catalog was read.
void ExpectSample(const TMoCatalog& catalog, const std::string& name) {
    EXPECT_EQ(catalog.Charset(), "UTF-8") << name;
    EXPECT_EQ(catalog.Size(), kSampleEntries) << name;
    for (const TLookup& c : kSample) {
        const auto found = Look(catalog, c);
        if (c.Expected) {
            ASSERT_TRUE(found) << name << ": " << c.Msgid;
            EXPECT_EQ(*found, c.Expected) << name << ": " << c.Msgid;
        } else {
            EXPECT_FALSE(found) << name << ": " << c.Msgid;
        }
    }
}

// Writes a 32-bit word in the byte order of a little-endian catalog.
void Put(std::vector<char>& bytes, size_t offset, uint32_t value) {
    // Lowest byte first: 0x10000 becomes 00 00 01 00. at() throws if a test aims past the end of
    // the buffer.
    for (size_t i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<char>(value >> (8 * i));
}
uint32_t Get(const std::vector<char>& bytes, size_t offset) {
    uint32_t v = 0;
    // Goes from the highest byte down. The cast to unsigned char keeps bytes from 0x80 up from
    // being sign-extended and setting all the higher bits.
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[offset + static_cast<size_t>(i)]);
    return v;
}

}  // namespace

TEST(MoCatalog, ReadsMsgfmtOutputInBothByteOrdersWithAndWithoutHashTable) {
    for (const char* name : {"sample-le.mo", "sample-be.mo", "sample-nohash.mo"}) {
        // Starts as an error, so that finding None below proves a successful Load writes it.
        TMoCatalog::EError error = TMoCatalog::EError::BadMagic;
        const auto catalog = TMoCatalog::Load(kFixtures / name, &error);
        ASSERT_TRUE(catalog) << name << " error " << static_cast<int>(error);
        EXPECT_EQ(error, TMoCatalog::EError::None);
        ExpectSample(*catalog, name);
    }
    // Without this the big-endian case could pass while reading a second little-endian file. Two
    // missing files would also be equal and fail here.
    ASSERT_NE(ReadBytes(kFixtures / "sample-le.mo"), ReadBytes(kFixtures / "sample-be.mo"))
        << "msgfmt wrote both files in one byte order";
}

TEST(MoCatalog, CatalogWithoutEntriesAndMovedCatalog) {
    auto empty = TMoCatalog::Load(kFixtures / "empty.mo");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->Size(), 0u);
    EXPECT_FALSE(empty->Find("Open"));

    // Entries point into the catalog's bytes: they must survive a move.
    auto loaded = TMoCatalog::Load(kFixtures / "sample-le.mo");
    ASSERT_TRUE(loaded);
    TMoCatalog moved = std::move(*loaded);
    ExpectSample(moved, "moved");
    // Assigning over a filled catalog must drop the old entries together with the bytes they point
    // into.
    moved = std::move(*empty);
    EXPECT_EQ(moved.Size(), 0u);
}

TEST(MoCatalog, RefusesDamagedCatalogs) {
    const std::vector<char> good = ReadBytes(kFixtures / "sample-le.mo");
    // The header is seven 32-bit words, 28 bytes. The Get calls below rely on it, as Get checks no
    // bounds.
    ASSERT_GT(good.size(), 28u);
    // Words 2, 3 and 4 of the header: the number of strings, then the offsets of the tables of
    // originals and translations. Each table entry is 8 bytes, a length followed by an offset.
    const uint32_t count = Get(good, 8), originals = Get(good, 12), translations = Get(good, 16);
    const uint32_t size = static_cast<uint32_t>(good.size());
    const uint32_t last = translations + (count - 1) * 8;
    // Offset plus length, the position of the NUL after the last translation. The stored length
    // leaves the NUL out, so a string of length 5 at offset 300 has it at 305.
    const uint32_t lastEnd = Get(good, last + 4) + Get(good, last);

    using E = TMoCatalog::EError;
    using TBytes = std::vector<char>;
    // The values near 4 GiB are chosen to wrap in 32-bit sums: a string at offset 200 with length
    // 0xFFFFFFF0 would seem to end at 184, inside the file, so the bounds must be checked without
    // overflow. A string offset equal to the size fails even for an empty string, as its NUL has
    // to lie in the file too.
    const struct {
        const char* What;
        std::function<void(TBytes&)> Damage;
        E Expected;
    } cases[] = {
        {"empty file", [](TBytes& b) { b.clear(); }, E::TooShort},
        {"shorter than the header", [](TBytes& b) { b.resize(27); }, E::TooShort},
        {"wrong magic", [](TBytes& b) { b[0] ^= 1; }, E::BadMagic},
        {"major revision 1", [](TBytes& b) { Put(b, 4, 0x10000); }, E::UnknownRevision},
        {"count past the end", [](TBytes& b) { Put(b, 8, 0xFFFFFFFF); }, E::BadTable},
        {"originals' table at the end", [&](TBytes& b) { Put(b, 12, size - 4); }, E::BadTable},
        {"translations' table near 4 GiB", [](TBytes& b) { Put(b, 16, 0xFFFFFFF8); }, E::BadTable},
        {"string offset at the end", [&](TBytes& b) { Put(b, originals + 4, size); }, E::BadString},
        {"string length past the end", [&](TBytes& b) { Put(b, originals, 0xFFFFFFF0); }, E::BadString},
        {"last translation without its NUL", [&](TBytes& b) { b[lastEnd] = 'x'; }, E::BadString},
        {"file cut inside the last string", [&](TBytes& b) { b.resize(lastEnd); }, E::BadString},
    };
    for (const auto& c : cases) {
        // Each case damages a fresh copy, so exactly one thing is wrong and the error can be put
        // down to it.
        TBytes bytes = good;
        c.Damage(bytes);
        E error = E::None;
        EXPECT_FALSE(TMoCatalog::Parse(bytes, &error)) << c.What;
        EXPECT_EQ(error, c.Expected) << c.What;
    }

    // A newer minor revision adds tables an older reader may skip.
    std::vector<char> minor = good;
    // The minor revision is the lower half of the word and the major one the upper half, so 1 is
    // accepted where 0x10000 above is refused.
    Put(minor, 4, 1);
    const auto read = TMoCatalog::Parse(minor);
    ASSERT_TRUE(read);
    ExpectSample(*read, "minor revision 1");

    E error = E::None;
    EXPECT_FALSE(TMoCatalog::Load(kFixtures / "no-such.mo", &error));
    // A file that cannot be read has its own error, apart from the TooShort of an empty one.
    EXPECT_EQ(error, E::Unreadable);
}

// Each entry loses its codeset and modifier, and a code with a territory is followed by the bare
// language: "de_AT@euro:fr" gives de_AT, de, fr. Empty entries are skipped. "C" or "POSIX" ends
// the list, so in "de:C:fr" the fr is not reached.
TEST(MoCatalog, LanguageListsGiveTheCodesToTry) {
    struct Case {
        const char* List;
        std::vector<std::string> Expected;
    } cases[] = {
        {"de", {"de"}},
        {"de_DE.UTF-8", {"de_DE", "de"}},
        {"de_AT@euro:fr", {"de_AT", "de", "fr"}},
        {"fr:fr_CA:de", {"fr", "fr_CA", "de"}},
        {"pt_BR::en", {"pt_BR", "pt", "en"}},
        {"de:C:fr", {"de"}},
        {"C.UTF-8", {}},
        {"POSIX", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(CatalogLanguages(c.List), c.Expected) << c.List;
}

TEST(MoCatalog, LoadCatalogTakesTheFirstLanguageWithAUtf8Catalog) {
    const std::filesystem::path locale = kFixtures / "locale";
    // fr holds an ISO-8859-1 catalog: passed over, as its texts are not UTF-8.
    auto catalog = LoadCatalog(locale, {"sv", "fr", "de"}, "sample");
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->Find("Corrupt file").value_or(""), "Beschädigte Datei");
    // The same list without de finds nothing, which shows that the catalog above came from de.
    EXPECT_FALSE(LoadCatalog(locale, {"sv", "fr"}, "sample"));
    EXPECT_FALSE(LoadCatalog(locale, {"de"}, "other-domain"));
    EXPECT_FALSE(LoadCatalog(locale, {}, "sample"));
}

#ifndef _WIN32
// glibc's own gettext reads the same file and must agree with the reader on every look-up.
using MoCatalogBesideGettext = qvtest::TranslatedTest;

TEST_F(MoCatalogBesideGettext, AgreesWithGlibc) {
    UseLanguage("de");
    const std::string locale = (kFixtures / "locale").string();
    ASSERT_TRUE(::bindtextdomain("sample", locale.c_str()));
    // gettext otherwise converts its answers to the character set of the current locale, and the
    // comparison below is byte for byte.
    ASSERT_TRUE(::bind_textdomain_codeset("sample", "UTF-8"));
    const auto catalog = TMoCatalog::Load(kFixtures / "locale" / "de" / "LC_MESSAGES" / "sample.mo");
    ASSERT_TRUE(catalog);
    for (const TLookup& c : kSample) {
        if (!*c.Msgid) continue;  // gettext gives the header for an empty msgid
        // A .mo file keeps an entry with context under the context, the byte 4 and the msgid.
        // dgettext knows no contexts, so the joined key is passed by hand.
        const std::string key = c.Context ? std::string(c.Context) + '\4' + c.Msgid : std::string(c.Msgid);
        const std::string glibc = ::dgettext("sample", key.c_str());
        const auto found = Look(*catalog, c);
        // gettext returns its argument when there is no translation, so a look-up the reader
        // misses must give back the key: "menu", byte 4, "Open" comes back unchanged.
        EXPECT_EQ(found ? std::string(*found) : key, glibc) << c.Msgid;
    }
    // The number 1 selects the first plural form, the one the reader gives for the singular "%u
    // file".
    EXPECT_STREQ(::dngettext("sample", "%u file", "%u files", 1), "%u Datei");
}
#endif
