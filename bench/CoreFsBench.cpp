// Speed of the file-system helpers over many small files, beside peers doing the same work:
//   listing: ForEachEntry (name, attributes, times, size of every entry) against
//            `find DIR -mindepth 1 -maxdepth 1 -printf ...`, which also stats every entry;
//   writing: small files through TTargetDir pending files (temporary name, times, rename)
//            against plain TFileStream::Create of the same files.
// Usage: qv_bench_corefs [files] [folder]   (default 100000 files in a fresh folder below $TMPDIR or /tmp)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/FileStream.h"
#include "core/FileSystem.h"
#include "core/TargetDir.h"

using namespace qv;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

int Shell(const std::string& cmd) { return std::system(cmd.c_str()); }

}  // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 100000;
    std::string base;
    if (argc > 2) {
        base = argv[2];
    } else {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvbench-corefs-XXXXXX";
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data())) return 1;
        base = buf.data();
    }
    const std::string plainDir = base + "/plain", pendingDir = base + "/pending";
    LongForceDirectories(plainDir);
    LongForceDirectories(pendingDir);
    const std::string payload(100, 'x');
    std::printf("%d files of %zu bytes in %s\n", files, payload.size(), base.c_str());

    // Writing.
    auto t0 = Clock::now();
    for (int i = 0; i < files; ++i) {
        int err = 0;
        auto s = TFileStream::Create(plainDir + "/file" + std::to_string(i) + ".txt", err);
        if (!s || s->Write(payload.data(), payload.size()) != payload.size()) return 2;
    }
    auto t1 = Clock::now();
    int err = 0;
    auto target = TTargetDir::Open(pendingDir, err);
    if (!target) return 3;
    TFileTimes times{true, 0, UnixToFileTime(1600000000, 0), UnixToFileTime(1700000000, 0)};
    for (int i = 0; i < files; ++i) {
        auto p = target->CreatePending("", "file" + std::to_string(i) + ".txt", err);
        if (!p || p->Stream().Write(payload.data(), payload.size()) != payload.size()) return 4;
        if (p->SetTimes(times, true, false) != 0 || p->Commit() != 0) return 5;
    }
    auto t2 = Clock::now();
    std::printf("create+write, plain TFileStream:          %8.3f s  (%6.1f us/file)\n", Seconds(t0, t1),
                Seconds(t0, t1) * 1e6 / files);
    std::printf("create+write+stamp+commit, TPendingFile:  %8.3f s  (%6.1f us/file)\n", Seconds(t1, t2),
                Seconds(t1, t2) * 1e6 / files);

    // Listing, three rounds each, best taken (the folder is in the page cache after the first).
    double ours = 1e9, peer = 1e9;
    uint64_t total = 0;
    for (int round = 0; round < 3; ++round) {
        auto a = Clock::now();
        uint64_t sum = 0, count = 0;
        ForEachEntry(pendingDir, [&](const TFindData& e) {
            sum += e.Size + (e.LastWriteTime & 1) + static_cast<uint64_t>(e.Attr & 1);
            ++count;
            return true;
        });
        auto b = Clock::now();
        if (count != static_cast<uint64_t>(files)) return 6;
        total = sum;
        Shell("find '" + pendingDir + "' -mindepth 1 -maxdepth 1 -printf '%f %s %T@ %A@ %m\\n' > /dev/null");
        auto c = Clock::now();
        ours = std::min(ours, Seconds(a, b));
        peer = std::min(peer, Seconds(b, c));
    }
    std::printf("list with stat, ForEachEntry:             %8.3f s  (%6.2f us/entry, %llu bytes)\n", ours,
                ours * 1e6 / files, static_cast<unsigned long long>(total));
    std::printf("list with stat, find -printf:             %8.3f s  (%6.2f us/entry)\n", peer, peer * 1e6 / files);

    if (argc <= 2) {
        unsigned dirs = 0, errors = 0, removed = 0;
        auto a = Clock::now();
        DeleteDirTree(base, "", dirs, errors, removed);
        auto b = Clock::now();
        std::printf("DeleteDirTree:                            %8.3f s  (%u files, %u folders, %u errors)\n",
                    Seconds(a, b), removed, dirs, errors);
    }
    return 0;
}
