#include "support/TestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qvtest {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/qvtest-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    FPath = buf.data();
}

TempDir::~TempDir() {
    // Make everything writable first so read-only test files and folders go too.
    Run("chmod -R u+rwX " + Quote(FPath) + " 2>/dev/null; rm -rf " + Quote(FPath));
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string ReadText(const std::string& path) {
    auto data = ReadAll(path);
    return std::string(data.begin(), data.end());
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

void WriteText(const std::string& path, const std::string& text) {
    WriteAll(path, std::vector<uint8_t>(text.begin(), text.end()));
}

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

TFifoWriter::TFifoWriter(const std::string& path, std::string text) : FPath(path) {
    if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed: " + path);
    FThread = std::thread([path, text = std::move(text)] {
        const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);  // waits for a reader
        if (fd < 0) return;
        if (write(fd, text.data(), text.size()) < 0) {
            // a reader that went away: nothing to tell
        }
        close(fd);
    });
}

TFifoWriter::~TFifoWriter() {
    // A reader of our own lets a writer still waiting in its open go on.
    const int fd = open(FPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    FThread.join();
    if (fd >= 0) close(fd);
}

std::vector<uint8_t> MakeData(size_t size, uint32_t seed, bool compressible) {
    std::vector<uint8_t> out(size);
    uint64_t x = seed * 0x9E3779B97F4A7C15ULL + 1;
    static const char words[] = "restore backup folder archive member password schedule ";
    for (size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        if (compressible && (x & 3) != 0)
            out[i] = static_cast<uint8_t>(words[(i + (x >> 32) % 3) % (sizeof(words) - 1)]);
        else
            out[i] = static_cast<uint8_t>(x >> 24);
    }
    return out;
}

int Run(const std::string& commandLine, std::string* output) {
    std::string cmd = commandLine;
    if (!output) cmd += " >/dev/null 2>&1";
    else cmd += " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        if (output) output->append(buf, n);
    int status = pclose(p);
    if (status == -1) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string& word) {
    std::string out = "'";
    for (char c : word) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

bool HaveTool(const std::string& name) {
    return Run("command -v " + Quote(name)) == 0;
}

std::string SourceDir() {
    const char* dir = std::getenv("QV_SOURCE_DIR");
    return dir ? dir : ".";
}

}  // namespace qvtest
