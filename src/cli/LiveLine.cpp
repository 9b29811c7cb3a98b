/*
 * Formats and draws the progress line that is rewritten in place on a terminal. TLiveLine::Update
 * asks for the terminal's width, has FormatLiveLine build text that fits it, and writes the result
 * over the previous line. FShown records whether a line is on the screen, which decides both
 * whether Clear has anything to erase and whether the time limit of Update applies.
 */
#include "cli/LiveLine.h"

#include <fmt/core.h>

#include <cerrno>
#include <unistd.h>

#include "cli/CliTexts.h"
#include "cli/Terminal.h"
#include "core/Translate.h"

namespace qv {

namespace {

// Characters as the terminal shows them: every UTF-8 sequence counts once.
size_t DisplayLength(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// The last `keep` characters of `s`, led by "...", cut at a character boundary.
std::string KeepEnd(const std::string& s, size_t keep) {
    if (DisplayLength(s) <= keep) return s;
    if (keep <= 3) return std::string(keep, '.');
    size_t want = keep - 3;
    size_t i = s.size();
    // Walks back from the end and counts a character only at its first byte, so the cut never
    // falls inside a sequence. With "/home/data.txt" and keep 8, five characters are wanted and
    // the result is "...a.txt".
    while (i > 0 && want > 0) {
        --i;
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) --want;
    }
    return "..." + s.substr(i);
}


}  // namespace

std::string FormatBytes(int64_t bytes) {
    if (bytes < 0) bytes = 0;
    if (bytes < 1024) return fmt::format("{} B", bytes);
    static const char* const kUnits[] = {"kB", "MB", "GB", "TB", "PB"};
    double v = static_cast<double>(bytes) / 1024.0;
    size_t u = 0;
    // 1536 bytes become 1.5 kB and 1048576 become 1.0 MB. The test on `u` stops at the last unit,
    // so larger values stay in PB.
    while (v >= 1024.0 && u + 1 < std::size(kUnits)) {
        v /= 1024.0;
        ++u;
    }
    return fmt::format("{:.1f} {}", v, kUnits[u]);
}

std::string FormatLiveLine(const TLiveState& state, int columns) {
    std::string head;
    if (state.Busy) {
        head = "[ ... ]";
    } else {
        const int pct = state.Percent < 0 ? 0 : (state.Percent > 100 ? 100 : state.Percent);
        head = fmt::format("[{:3d}%]", pct);
    }
    head += " " + FormatText(Translate(state.FilesDone == 1 ? clitexts::kLiveOneFile : clitexts::kLiveFiles),
                             state.FilesDone);
    // During the first 0.05 seconds the rate shows as 0, which avoids a division by zero and wild
    // figures from a tiny divisor.
    const double rate = state.Seconds > 0.05 ? static_cast<double>(state.BytesDone) / state.Seconds : 0.0;
    head += fmt::format(", {}, {}/s", FormatBytes(state.BytesDone), FormatBytes(static_cast<int64_t>(rate)));
    head += "  ";
    // One column stays free: 80 columns give 79 characters. A width of 1 or less gives an empty
    // text.
    const size_t width = columns > 1 ? static_cast<size_t>(columns - 1) : 0;
    if (head.size() >= width) return head.substr(0, width);
    return head + KeepEnd(state.File, width - head.size());
}

void TLiveLine::Update(const TLiveState& state, bool force) {
    if (!FEnabled) return;
    const auto now = std::chrono::steady_clock::now();
    // The limit holds only while a line is on the screen, so the first drawing after Clear appears
    // at once.
    if (!force && FShown && now - FLastDraw < std::chrono::milliseconds(100)) return;
    FLastDraw = now;
    // Carriage return, the text, then erase what an older, longer line left to the right.
    WriteFully(FFd, "\r" + FormatLiveLine(state, TerminalColumns(FFd)) + "\x1b[K");
    FShown = true;
}

void TLiveLine::Clear() {
    if (!FEnabled || !FShown) return;
    WriteFully(FFd, "\r\x1b[K");
    FShown = false;
}

}  // namespace qv
