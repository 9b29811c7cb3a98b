/*
 * Runs shell commands for tests in one of three ways, chosen by two environment variables:
 * directly, recorded into a folder, or played back from such a folder. Recording takes a snapshot
 * of the working folder before and after the command and stores the difference together with
 * output, status and write times. Playback compares the folder with the stored first snapshot,
 * then applies that difference without starting a process. Both sides find a run by a key made of
 * the test's name and a counter, so a test must make its peer runs in the same order in both
 * modes.
 */
#include "support/PeerRuns.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "support/TestSupport.h"

namespace qvtest {

namespace fs = std::filesystem;

namespace {

fs::path FsPath(const std::string& path) { return fs::path(std::u8string(path.begin(), path.end())); }

// The generic form has "/" between the parts on Windows too, so names recorded on Linux compare
// equal there.
std::string Utf8(const fs::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

// Unset and empty variables both give "", so callers need to check just for an empty result.
std::string EnvFolder(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : "";
}

// FNV-1a over a file's bytes: the same figure on both systems.
std::string ContentHash(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    uint64_t h = 14695981039346656037ULL;
    char buf[65536];
    // The last block is usually short, which makes read() fail although it delivered bytes;
    // gcount() keeps them. A file of 70000 bytes gives 65536, then a failed read with 4464, then
    // 0, which ends the loop.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            // Where char is signed, a byte from 0x80 up would be sign-extended and flip the upper
            // bits of the hash, so the cast comes first.
            h ^= static_cast<uint8_t>(buf[i]);
            h *= 1099511628211ULL;
        }
    }
    std::ostringstream text;
    text << std::hex << h;
    return text.str();
}

// Every entry below `dir` by its relative name: "/" for a folder, the content hash for a file.
using TSnapshot = std::map<std::string, std::string>;

// The map sorts by name, so the order in which a system lists its folders does not matter to the
// comparison. A folder that cannot be read gives an empty snapshot.
TSnapshot Snapshot(const fs::path& dir) {
    TSnapshot entries;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = Utf8(it->path().lexically_relative(dir));
        // A hash consists of hex digits, so "/" cannot be mistaken for one.
        entries[name] = it->is_directory() ? "/" : ContentHash(it->path());
    }
    return entries;
}

// One line per entry, such as "/ sub" for a folder. Record stores this text and PlayBack compares
// against it, so a change of format makes existing recordings useless.
std::string SnapshotText(const TSnapshot& entries) {
    std::string text;
    for (const auto& [name, hash] : entries) text += hash + " " + name + "\n";
    return text;
}

// "Suite.Test/3" with characters a folder name cannot hold replaced: the third peer run of the test.
std::string RunKey() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string key = test ? std::string(test->test_suite_name()) + "." + test->name() : "outside-a-test";
    // This runs before the run number is added, so that the one "/" left separates two folder
    // levels: the second run of "Suite.Test/3" gets the key "Suite.Test_3/2".
    for (char& c : key)
        if (c == '/' || c == '\\' || c == ':' || c == '<' || c == '>' || c == '*' || c == '?' || c == '"' || c == '|') c = '_';
    static std::map<std::string, int> counts;
    return key + "/" + std::to_string(++counts[key]);
}

// Binary mode keeps "\n" as it is on Windows; the stored texts are compared and split by exact
// bytes.
void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first name where the two lists differ, for the failure message.
std::string FirstDifference(const std::string& want, const std::string& have) {
    std::istringstream a(want), b(have);
    for (std::string x, y;;) {
        const bool moreA = static_cast<bool>(std::getline(a, x)), moreB = static_cast<bool>(std::getline(b, y));
        if (!moreA && !moreB) return "";
        // A list that ends first leaves its line empty, so an extra recorded folder reads as:
        // recorded "/ sub", here "".
        if (x != y || moreA != moreB) return "recorded \"" + x + "\", here \"" + y + "\"";
    }
}

// Runs the command for real and stores under `store` what PlayBack needs to repeat its effect. A
// file that cannot be copied fails the test, but the remaining entries are still recorded.
int Record(const fs::path& dir, const std::string& command, std::string* output, const fs::path& store) {
    const TSnapshot before = Snapshot(dir);
    std::string text;
    const int status = Run("cd " + Quote(Utf8(dir)) + " && " + command, &text);
    if (output) *output = text;
    const TSnapshot after = Snapshot(dir);

    std::error_code ec;
    // Leftovers of an earlier recording under the same key would otherwise be played back as files
    // of this run.
    fs::remove_all(store, ec);
    fs::create_directories(store / "files", ec);
    std::string removed, times;
    for (const auto& [name, hash] : before)
        if (!after.count(name)) removed += name + "\n";
    for (const auto& [name, hash] : after) {
        const auto was = before.find(name);
        // Equal content counts as unchanged, so a file whose write time alone moved is not
        // recorded.
        if (was != before.end() && was->second == hash) continue;
        const fs::path to = store / "files" / FsPath(name);
        if (hash == "/") {
            fs::create_directories(to, ec);
        } else {
            // An unchanged folder was skipped above, so a new file "sub/a" has to create "sub" in
            // the store itself.
            fs::create_directories(to.parent_path(), ec);
            fs::copy_file(dir / FsPath(name), to, fs::copy_options::overwrite_existing, ec);
        }
        EXPECT_FALSE(ec) << "cannot record " << name << ": " << ec.message();
        if (hash != "/") times += std::to_string(WriteTime(Utf8(dir / FsPath(name)))) + " " + name + "\n";
    }
    WriteFile(store / "inputs", SnapshotText(before));
    WriteFile(store / "removed", removed);
    WriteFile(store / "times", times);
    WriteFile(store / "output", text);
    // Written last, because PlayBack takes the presence of this file as the sign that the run was
    // recorded.
    WriteFile(store / "status", std::to_string(status));
    return status;
}

// Checks that the run exists and started from the same files before it touches `dir`; either
// failure fails the test and returns -1 with the folder unchanged.
int PlayBack(const fs::path& dir, const std::string& key, std::string* output, const fs::path& store) {
    if (!fs::exists(store / "status")) {
        ADD_FAILURE() << "no recorded peer run " << key << " (made by scripts/test-windows.sh on the Linux side)";
        return -1;
    }
    const std::string want = ReadFile(store / "inputs"), have = SnapshotText(Snapshot(dir));
    if (want != have) {
        ADD_FAILURE() << "the files of peer run " << key << " are not those of the recorded run: "
                      << FirstDifference(want, have);
        return -1;
    }
    std::error_code ec;
    std::istringstream removed(ReadFile(store / "removed"));
    // Removal goes before copying: where names ignore case, a rename from "A" to "a" is recorded
    // as one removal and one new file, and the other order would delete the new file.
    for (std::string name; std::getline(removed, name);) fs::remove_all(dir / FsPath(name), ec);
    const fs::path files = store / "files";
    for (fs::recursive_directory_iterator it(files, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path to = dir / it->path().lexically_relative(files);
        // Kept apart from `ec`, which steers the loop, so that one failed copy does not end the
        // playback of the rest.
        std::error_code copyError;
        if (it->is_directory()) fs::create_directories(to, copyError);
        else fs::copy_file(it->path(), to, fs::copy_options::overwrite_existing, copyError);
        EXPECT_FALSE(copyError) << "cannot play back " << Utf8(to) << ": " << copyError.message();
    }
    // The files' write times as the peer left them (gzip and zip carry them over from their inputs).
    std::istringstream times(ReadFile(store / "times"));
    for (std::string line; std::getline(times, line);) {
        // The first space ends the number, so names may contain spaces: "1700000000 my file"
        // splits at 10 into the time and "my file". This follows the copying, which would set new
        // times.
        const size_t space = line.find(' ');
        SetWriteTime(Utf8(dir / FsPath(line.substr(space + 1))), std::stoll(line.substr(0, space)));
    }
    if (output) *output = ReadFile(store / "output");
    return std::stoi(ReadFile(store / "status"));
}

}  // namespace

int PeerRun(const std::string& dir, const std::string& command, std::string* output) {
    const std::string record = EnvFolder("QV_PEER_RECORD"), fixtures = PeerFixtureDir();
    if (record.empty() && fixtures.empty()) return Run("cd " + Quote(dir) + " && " + command, output);
    // Drawn once per call, since each call of RunKey advances the test's counter. If both folders
    // are set, playback wins.
    const std::string key = RunKey();
    if (!fixtures.empty()) return PlayBack(FsPath(dir), key, output, FsPath(fixtures) / "runs" / FsPath(key));
    return Record(FsPath(dir), command, output, FsPath(record) / "runs" / FsPath(key));
}

bool PeerRunOk(const std::string& dir, const std::string& command) {
    std::string out;
    const int status = PeerRun(dir, command, &out);
    EXPECT_EQ(status, 0) << command << "\n" << out;
    return status == 0;
}

bool PeerMake(const std::string& workDir, const std::string& command, const std::string& made, const std::string& dest) {
    if (!PeerRunOk(workDir, command)) return false;
    std::error_code ec;
    // The made file leaves `workDir`, so a later peer run there does not have it in its starting
    // snapshot.
    fs::rename(FsPath(workDir) / FsPath(made), FsPath(dest), ec);
    EXPECT_FALSE(ec) << "cannot move " << made << " to " << dest << ": " << ec.message();
    return !ec;
}

bool HavePeer(const std::string& tool) {
    // The recording run notes the tools it had; the playback serves those.
    const std::string record = EnvFolder("QV_PEER_RECORD"), fixtures = PeerFixtureDir();
    if (!fixtures.empty()) return fs::exists(FsPath(fixtures) / "tools" / FsPath(tool));
    const bool present = HaveTool(tool);
    if (!record.empty() && present) {
        std::error_code ec;
        fs::create_directories(FsPath(record) / "tools", ec);
        // The marker stays empty; the playback checks just for its existence.
        WriteFile(FsPath(record) / "tools" / FsPath(tool), "");
    }
    return present;
}

}  // namespace qvtest
