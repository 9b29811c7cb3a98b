#include "FormatTestData.h"

#include <gtest/gtest.h>

namespace qvtest {

Bytes PyDeflate(const Bytes& data, int level) {
    TempDir dir;
    WriteAll(dir / "in", data);
    std::string script =
        "import sys, zlib\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "c = zlib.compressobj(int(sys.argv[3]), zlib.DEFLATED, -15)\n"
        "open(sys.argv[2], 'wb').write(c.compress(data) + c.flush())\n";
    WriteText(dir / "deflate.py", script);
    std::string out;
    int rc = Run("python3 " + Quote(dir / "deflate.py") + " " + Quote(dir / "in") + " " + Quote(dir / "out") + " " +
                     std::to_string(level),
                 &out);
    if (rc != 0) throw std::runtime_error("python3 deflate failed: " + out);
    return ReadAll(dir / "out");
}

void Put16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(Bytes& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void Put64(Bytes& out, uint64_t v) {
    Put32(out, static_cast<uint32_t>(v));
    Put32(out, static_cast<uint32_t>(v >> 32));
}

void PutText(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

uint32_t Get32(const Bytes& in, size_t at) {
    return in[at] | (in[at + 1] << 8) | (in[at + 2] << 16) | (static_cast<uint32_t>(in[at + 3]) << 24);
}

bool RunIn(const std::string& dir, const std::string& command) {
    std::string out;
    int rc = Run("cd " + Quote(dir) + " && " + command, &out);
    EXPECT_EQ(rc, 0) << command << "\n" << out;
    return rc == 0;
}

}  // namespace qvtest
