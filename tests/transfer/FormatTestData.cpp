/*
 * Makes compressed and hostile input for the format tests by running Python scripts, and supplies
 * little-endian helpers for headers built by hand. Data passes to and from the scripts through
 * files in a working directory. A script that fails raises an exception with its captured output,
 * so a test can't go on with half-made data.
 */
#include "FormatTestData.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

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
    int rc = PeerRun(dir.Path(), "python3 deflate.py in out " + std::to_string(level), &out);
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
    // The top byte is widened to unsigned before the shift, since a value of 0x80 or more would
    // not fit a signed int. The caller must ensure that at + 3 is inside the data.
    return in[at] | (in[at + 1] << 8) | (in[at + 2] << 16) | (static_cast<uint32_t>(in[at + 3]) << 24);
}

bool RunIn(const std::string& dir, const std::string& command) { return PeerRunOk(dir, command); }

std::vector<THostileCase> MakeHostileInputs(const std::string& dir) {
    const std::string script = SourceDir() + "/scripts/make-hostile-inputs.py";
    std::string out;
    MakeDirs(dir);
    if (PeerRun(dir, "python3 " + Quote(script) + " .", &out) != 0) throw std::runtime_error("generator failed: " + out);
    std::ifstream tsv(dir + "/expected.tsv");
    std::vector<THostileCase> rows;
    for (std::string line; std::getline(tsv, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string part; std::getline(fields, part, '\t');) f.push_back(part);
        if (f.size() < 5) throw std::runtime_error("manifest line with fewer than 5 fields: " + line);
        // Field 2 is left out here because it is the code, written in hexadecimal and parsed on
        // the next line.
        THostileCase c{f[0], f[1], f[3], f[4]};
        c.Code = static_cast<uint32_t>(std::stoul(f[2], nullptr, 16));
        // Each replacement removes a backslash, so searching again from the start comes to an end.
        for (size_t at; (at = c.Member.find("\\0")) != std::string::npos;) c.Member.replace(at, 2, 1, '\0');
        rows.push_back(c);
    }
    return rows;
}

}  // namespace qvtest
