#pragma once
// Small helpers for tests: a private temporary folder, whole-file I/O and running peer tools.
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace qvtest {

// A fresh folder below $TMPDIR (or /tmp), removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return FPath; }
    std::string operator/(const std::string& name) const { return FPath + "/" + name; }

private:
    std::string FPath;
};

std::vector<uint8_t> ReadAll(const std::string& path);
std::string ReadText(const std::string& path);
void WriteAll(const std::string& path, const std::vector<uint8_t>& data);
void WriteText(const std::string& path, const std::string& text);
bool Exists(const std::string& path);  // lstat succeeds

// Deterministic pseudo-random bytes; `compressible` mixes in repeated text so deflate has work to do.
std::vector<uint8_t> MakeData(size_t size, uint32_t seed, bool compressible = true);

// Runs a shell command line; returns its exit status (-1 if it could not be run).
// Output is captured into `output` when given, otherwise discarded.
int Run(const std::string& commandLine, std::string* output = nullptr);
// Single-quotes a word for the shell.
std::string Quote(const std::string& word);
// True when the named program is on PATH.
bool HaveTool(const std::string& name);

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

// The source tree's root (from QV_SOURCE_DIR, set by CTest).
std::string SourceDir();

}  // namespace qvtest
