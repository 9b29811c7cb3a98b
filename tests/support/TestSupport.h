#pragma once
// Small helpers for tests: a private temporary folder, whole-file I/O and running peer tools.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace qvtest {

// A relative name written with "/" as this system writes it ("\\" between the parts on Windows).
std::string NativeName(const std::string& name);

// A text with "\n" line ends in the form this system writes its settings files in ("\r\n" on Windows).
std::string NativeLines(const std::string& text);

// A fresh folder below the user's temporary folder ($TMPDIR or /tmp; GetTempPathW on Windows), removed with
// everything in it, read-only entries too, when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return FPath; }
    // A path below the folder, "a/b" in the system's form.
    std::string operator/(const std::string& name) const { return FPath + NativeName("/" + name); }

private:
    std::string FPath;
};

std::vector<uint8_t> ReadAll(const std::string& path);
std::string ReadText(const std::string& path);
void WriteAll(const std::string& path, const std::vector<uint8_t>& data);
void WriteText(const std::string& path, const std::string& text);
bool Exists(const std::string& path);  // the entry exists (a link counts itself, not its target)
// Creates the folder and its missing parents; throws when that fails.
void MakeDirs(const std::string& path);
// Removes everything inside the folder (read-only entries too) and keeps the folder.
void ClearDir(const std::string& dir);
// The names in a folder (without "." and ".."), in no particular order; empty if it cannot be read.
std::vector<std::string> ListNames(const std::string& dir);
// The last-write time in seconds since 1970 (-1 if the entry is missing) and setting it (access time too), links
// not followed.
int64_t WriteTime(const std::string& path);
void SetWriteTime(const std::string& path, int64_t seconds);
// Every entry below `dir` as `find . | sort` lists them: "." and "./name", "./name/sub" ..., one a line,
// sorted by their bytes.
std::string ListTree(const std::string& dir);
// A command started now finds the variable in its environment.
bool ChildSeesVariable(const std::string& name);
// The tests run with the rights of root (Unix); false on Windows.
bool RunningAsRoot();
// Sets or removes a variable of the process's environment.
void SetEnv(const std::string& name, const std::string& value);
void UnsetEnv(const std::string& name);

// Deterministic pseudo-random bytes; `compressible` mixes in repeated text so deflate has work to do.
std::vector<uint8_t> MakeData(size_t size, uint32_t seed, bool compressible = true);

// Runs a command line through the system's shell (sh; cmd on Windows, where the Linux peers are not at hand);
// returns its exit status (-1 if it could not be run).
// Output is captured into `output` when given, otherwise discarded.
int Run(const std::string& commandLine, std::string* output = nullptr);
// Single-quotes a word for the shell.
std::string Quote(const std::string& word);
// True when the named program is on PATH (under wine: on the Windows side's PATH).
bool HaveTool(const std::string& name);

// Runs `body` on a thread of its own and waits for it at most `limit`, so that threads that hang fail
// their test instead of holding up the whole run; false when the limit passed. After that, `kick`
// (when given) is called every 50 ms until the body ends, to wake a thread that slept through its
// wake-up; a body that still has not ended after another `limit` aborts the test program.
bool FinishesWithin(std::chrono::seconds limit, const std::function<void()>& body,
                    const std::function<void()>& kick = {});

#ifndef _WIN32
// A FIFO at `path` with a writer waiting on a thread to write `text` into it, as a process would
// that feeds a pipe in a backup folder. A reader that opens the FIFO as a file gets `text`; one that
// never opens it leaves the writer waiting until the object goes (it then lets the writer finish).
class TFifoWriter {
public:
    TFifoWriter(const std::string& path, std::string text);
    ~TFifoWriter();
    TFifoWriter(const TFifoWriter&) = delete;
    TFifoWriter& operator=(const TFifoWriter&) = delete;

private:
    std::string FPath;
    std::thread FThread;
};
#endif

// Files made by the peer tools (gzip, 7z, zip, Python's zipfile) on the Linux side before a Windows run,
// whose tests cannot start those tools: the folder named by QV_PEER_FIXTURES, empty when unset.
std::string PeerFixtureDir();

// The source tree's root (from QV_SOURCE_DIR, set by CTest).
std::string SourceDir();

}  // namespace qvtest
