#pragma once
// The one line on a terminal that shows how the run goes: percent, files done, bytes done, rate and
// the current file. Redrawn in place at most ten times a second; never drawn when the output is not
// a terminal.
#include <chrono>
#include <cstdint>
#include <string>

namespace qv {

struct TLiveState {
    std::string File;        // current file (or status text such as "Searching for files")
    int Percent = 0;         // 0..100 (more is shown as 100)
    bool Busy = false;       // no percentage known (the schedule scan)
    uint64_t FilesDone = 0;
    int64_t BytesDone = 0;
    double Seconds = 0;      // since the run started
};

// "1.5 MB" style: B, kB, MB, GB, TB with one decimal above bytes (1 kB = 1024 bytes).
std::string FormatBytes(int64_t bytes);

// The line's text, at most `columns - 1` characters wide (so the terminal never wraps); the file
// name gives way first, keeping its end.
std::string FormatLiveLine(const TLiveState& state, int columns);

class TLiveLine {
public:
    // `fd` is the terminal to draw on; with `enabled` false every call does nothing.
    TLiveLine(int fd, bool enabled) : FFd(fd), FEnabled(enabled) {}
    ~TLiveLine() { Clear(); }
    TLiveLine(const TLiveLine&) = delete;
    TLiveLine& operator=(const TLiveLine&) = delete;

    bool Enabled() const { return FEnabled; }
    // Draws the state unless the last drawing is less than 100 ms old (`force` draws anyway).
    void Update(const TLiveState& state, bool force = false);
    // Removes the line, so other output starts on a clean line; the next Update draws it again.
    void Clear();

private:
    int FFd;
    bool FEnabled;
    bool FShown = false;
    std::chrono::steady_clock::time_point FLastDraw{};
};

}  // namespace qv
