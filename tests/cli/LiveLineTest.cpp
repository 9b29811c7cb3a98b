/*
 * Tests the progress line in three layers: byte counts as short text, one state as a line cut to
 * the terminal's width, and the writer that puts such lines on a file descriptor. The first two
 * are checked as plain strings. The writer is pointed at a temporary file, which is read back
 * after the writer is destroyed, as its destructor writes too.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "support/TestSupport.h"
#include "cli/LiveLine.h"

namespace {

TEST(FormatBytes, Units) {
    // Units step by 1024 and a negative count shows as zero; 1536 / 1024 gives 1.5 kB, while 1023
    // stays in plain bytes.
    const std::vector<std::pair<int64_t, std::string>> cases = {
        {-5, "0 B"},         {0, "0 B"},           {1023, "1023 B"},          {1024, "1.0 kB"},
        {1536, "1.5 kB"},    {1048576, "1.0 MB"},  {5368709120, "5.0 GB"},    {1099511627776, "1.0 TB"}};
    for (const auto& [n, want] : cases) EXPECT_EQ(qv::FormatBytes(n), want) << n;
}

TEST(FormatLiveLine, ShowsPercentFilesBytesRateAndFile) {
    qv::TLiveState s;
    s.File = "/backup/docs/report.docx.gze";
    s.Percent = 42;
    s.FilesDone = 3;
    s.BytesDone = 2 * 1048576;
    s.Seconds = 2;
    EXPECT_EQ(qv::FormatLiveLine(s, 120), "[ 42%] 3 files, 2.0 MB, 1.0 MB/s  /backup/docs/report.docx.gze");
    s.FilesDone = 1;
    s.Percent = 250;  // more than 100 shows as full
    s.Seconds = 0;    // no rate yet
    EXPECT_EQ(qv::FormatLiveLine(s, 120), "[100%] 1 file, 2.0 MB, 0 B/s  /backup/docs/report.docx.gze");
    // Busy wins over the percentage still set above. With position 0, rfind can match at the start
    // of the line only.
    s.Busy = true;
    s.File = "Searching for files";
    EXPECT_EQ(qv::FormatLiveLine(s, 120).rfind("[ ... ] ", 0), 0u);
}

TEST(FormatLiveLine, NeverWiderThanTheTerminalAndKeepsTheFileEnd) {
    qv::TLiveState s;
    s.File = "/very/long/path/" + std::string(200, 'd') + "/caf\xC3\xA9-final.txt";
    s.Percent = 5;
    for (int cols : {200, 80, 50, 40, 20, 1, 0}) {
        const std::string line = qv::FormatLiveLine(s, cols);
        size_t chars = 0;
        // Counts characters, not bytes, by passing over UTF-8 continuation bytes (10xxxxxx). At 80
        // columns up to 79 characters may be used; at 1 or 0 the line must be empty.
        for (unsigned char c : line)
            if ((c & 0xC0) != 0x80) ++chars;
        EXPECT_LE(chars, cols > 1 ? static_cast<size_t>(cols - 1) : 0u) << cols;
        // A cut never splits a UTF-8 sequence.
        if (!line.empty()) {
            EXPECT_NE(static_cast<unsigned char>(line[0]) & 0xC0, 0x80u);
        }
    }
    const std::string line = qv::FormatLiveLine(s, 80);
    EXPECT_NE(line.find("...d"), std::string::npos);
    // The accented letter takes 2 bytes, so the 14 characters of the name are 15 bytes.
    EXPECT_EQ(line.substr(line.size() - 15), "caf\xC3\xA9-final.txt");
}

TEST(LiveLine, DisabledWritesNothingAndRedrawsAreLimited) {
    qvtest::TempDir dir;
    const int fd = ::open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    qv::TLiveState s;
    s.File = "f";
    {
        qv::TLiveLine off(fd, false);
        off.Update(s, true);
        off.Clear();
    }
    EXPECT_EQ(qvtest::ReadText(dir / "out"), "");
    {
        qv::TLiveLine on(fd, true);
        on.Update(s, true);
        on.Update(s);  // within 100 ms of the last drawing: skipped
        on.Update(s);
    }  // cleared when it goes
    ::close(fd);
    const std::string text = qvtest::ReadText(dir / "out");
    size_t draws = 0;
    for (size_t p = text.find("\x1b[K"); p != std::string::npos; p = text.find("\x1b[K", p + 1)) ++draws;
    EXPECT_EQ(draws, 2u) << text;  // one drawing, one clearing
    EXPECT_EQ(text.substr(text.size() - 4), "\r\x1b[K");
}

}  // namespace
