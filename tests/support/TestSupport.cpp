/*
 * Gives the tests the helpers that need no system calls of their own: whole-file I/O, folder
 * listing and clearing, repeatable test data, shell quoting and a time limit for code that may
 * hang. Paths come in as UTF-8 strings and pass through FsPath before they reach the file system.
 * Reading, writing and MakeDirs throw when the file or folder cannot be opened or created, while
 * the listing functions return what they had gathered when an error stops them.
 */
#include "support/TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace qvtest {

namespace {

// The test's UTF-8 path as the library takes it (on Windows a narrow name would go through the ANSI code page).
std::filesystem::path FsPath(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

}  // namespace

std::vector<uint8_t> ReadAll(const std::string& path) {
    // Binary mode, so that Windows neither changes line ends nor stops at a Ctrl-Z byte.
    std::ifstream in(FsPath(path), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string ReadText(const std::string& path) {
    auto data = ReadAll(path);
    return std::string(data.begin(), data.end());
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& data) {
    std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

void WriteText(const std::string& path, const std::string& text) {
    WriteAll(path, std::vector<uint8_t>(text.begin(), text.end()));
}

void MakeDirs(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(FsPath(path), ec);
    if (ec) throw std::runtime_error("cannot create " + path + ": " + ec.message());
}

void ClearDir(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Windows refuses to delete a read-only file.
    for (fs::recursive_directory_iterator it(FsPath(dir), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        // Changing permissions follows a link, which could alter a file outside the folder, so
        // links are left out.
        if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    }
    // The names are gathered before anything is removed, because a folder that changes while it is
    // iterated may or may not show the change.
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(FsPath(dir), ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
    for (const fs::path& entry : entries) {
        std::error_code ignored;
        fs::remove_all(entry, ignored);
    }
}

std::string NativeLines(const std::string& text) {
#ifdef _WIN32
    std::string out;
    for (char c : text) {
        // A "\r\n" already in the text would become "\r\r\n", so the input has to use bare "\n".
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
#else
    return text;
#endif
}

std::vector<std::string> ListNames(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(FsPath(dir), ec), end; !ec && it != end; it.increment(ec)) {
        const std::u8string name = it->path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    return names;
}

std::string ListTree(const std::string& dir) {
    std::vector<std::string> lines{"."};
    std::error_code ec;
    const std::filesystem::path root = FsPath(dir);
    for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::u8string rel = it->path().lexically_relative(root).generic_u8string();
        lines.push_back("./" + std::string(rel.begin(), rel.end()));
    }
    // Sorting whole lines differs from the walk's order: "./a-b" comes before "./a/c", because "-"
    // is a smaller byte than "/".
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

std::vector<uint8_t> MakeData(size_t size, uint32_t seed, bool compressible) {
    std::vector<uint8_t> out(size);
    // The added 1 makes seed 0 start at 1; from 0 the xorshift steps below would yield nothing but
    // zeros.
    uint64_t x = seed * 0x9E3779B97F4A7C15ULL + 1;
    static const char words[] = "restore backup folder archive member password schedule ";
    for (size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // Three of the four values of the low two bits choose text, so about a quarter of the
        // bytes stay random. The index moves through the 55 characters with a jitter of 0 to 2: at
        // i = 60 with jitter 2 it is 62 % 55 = 7, the space after "restore".
        if (compressible && (x & 3) != 0)
            out[i] = static_cast<uint8_t>(words[(i + (x >> 32) % 3) % (sizeof(words) - 1)]);
        else
            out[i] = static_cast<uint8_t>(x >> 24);
    }
    return out;
}

std::string Quote(const std::string& word) {
    std::string out = "'";
    for (char c : word) {
        // A quote cannot be escaped within single quotes, so it closes them, adds an escaped quote
        // and opens them again: it's becomes 'it'\''s'.
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

std::string PeerFixtureDir() {
    const char* dir = std::getenv("QV_PEER_FIXTURES");
    return dir && *dir ? dir : "";
}

std::string SourceDir() {
    const char* dir = std::getenv("QV_SOURCE_DIR");
    return dir ? dir : ".";
}

bool FinishesWithin(std::chrono::seconds limit, const std::function<void()>& body,
                    const std::function<void()>& kick) {
    std::promise<void> done;
    std::future<void> ended = done.get_future();
    std::thread runner([&] {
        try {
            body();
            done.set_value();
        } catch (...) {
            // An exception that left the thread would end the program; stored here, it is thrown
            // again in the caller by ended.get().
            done.set_exception(std::current_exception());
        }
    });
    const bool inTime = ended.wait_for(limit) == std::future_status::ready;
    // The second period starts after the first has passed. With a limit of 5 s, a body that ends
    // after 7 s gives false, and one still running after about 10 s aborts.
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (ended.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        // Without a `kick` nothing could wake the body, so the abort follows about 50 ms after the
        // first limit.
        if (!kick || std::chrono::steady_clock::now() > giveUp) {
            std::fputs("a test's threads hang and could not be woken\n", stderr);
            std::abort();
        }
        kick();
    }
    // The thread uses this function's locals by reference, so it must have ended before they go.
    runner.join();
    ended.get();
    return inTime;
}

}  // namespace qvtest
