// Driver for the transfer benchmarks (bench/transfer.sh): restores one file the way the restore
// engine does (a worker with a progress handler served on this thread) and prints the time, or
// writes ".gz"/".gze"/".enc" backup files with the engine's writing side.
//
//   qv_bench_transfer write-gz  SOURCE DEST [PASSWORD]   (PASSWORD given: ".gze"; key mode by its length)
//   qv_bench_transfer write-enc SOURCE DEST PASSWORD
//   qv_bench_transfer restore copy|enc|gz|zip SOURCE TARGETDIR NAME [PASSWORD]
// The password is read from the environment variable QV_BENCH_PASSWORD when given as "-".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "WorkerBackupWriter.h"
#include "core/TargetDir.h"
#include "crypt/AesLib.h"
#include "transfer/ExtFileTools.h"

using namespace qv;

namespace {

std::string Password(int argc, char** argv, int index) {
    if (index >= argc) return {};
    if (std::strcmp(argv[index], "-") == 0) {
        const char* p = std::getenv("QV_BENCH_PASSWORD");
        return p ? p : "";
    }
    return argv[index];
}

int Usage() {
    std::fprintf(stderr, "usage: qv_bench_transfer write-gz|write-enc|restore ...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return Usage();
    const std::string mode = argv[1];
    if (mode == "write-gz" || mode == "write-enc") {
        const std::string pw = Password(argc, argv, 4);
        std::unique_ptr<TEncryption> engine;
        if (!pw.empty()) engine = std::make_unique<TEncryption>(pw, 0, kWorkerBufSize);
        bool ok;
        if (mode == "write-gz") {
            qvtest::TGzWriteOptions o;
            o.Engine = engine.get();
            o.Level = 1;
            ok = qvtest::WriteGzBackup(argv[2], argv[3], o);
        } else {
            ok = engine && qvtest::WriteEncBackup(argv[2], argv[3], *engine);
        }
        return ok ? 0 : 1;
    }
    if (mode != "restore" || argc < 6) return Usage();
    const std::string kind = argv[2];
    const std::string source = argv[3];
    int err = 0;
    auto dir = TTargetDir::Open(argv[4], err);
    if (!dir) {
        std::fprintf(stderr, "cannot open %s\n", argv[4]);
        return 1;
    }
    const TTargetName target{dir.get(), "", argv[5]};
    const std::string pw = Password(argc, argv, 6);
    // The owner's side as the restore engine runs it: a handler that takes every report.
    int64_t total = 0, last = 0, reports = 0;
    auto handler = [&](TFileAction, int64_t count, bool) {
        ++reports;
        if (count < 0) total = -count;
        else last = count;
    };
    const auto start = std::chrono::steady_clock::now();
    TResultCode rc = 0;
    if (kind == "zip") {
        try {
            TZipRead zip(source, pw, 0, kWorkerBufSize);
            zip.ReadDirectory();
            zip.SetOnProgress(handler);
            zip.ExtractEntry(0, target, [] {});
        } catch (const EZipError& e) {
            rc = e.ZipError();
        }
    } else {
        std::unique_ptr<TEncryption> engine;
        if (!pw.empty()) engine = std::make_unique<TEncryption>(pw, 0, kWorkerBufSize);
        if (engine && std::getenv("QV_BENCH_NO_OVERLAP")) engine->SetOverlap(false);
        std::unique_ptr<TCopyThread> w;
        if (kind == "copy") w = std::make_unique<TCopyThread>(source, target);
        else if (kind == "enc") w = std::make_unique<TDecryptThread>(source, target, engine.get());
        else if (kind == "gz") w = std::make_unique<TGUnZipThread>(source, target, engine.get());
        else return Usage();
        if (!std::getenv("QV_BENCH_NO_PROGRESS")) w->SetOnProgress(handler);
        w->Start();
        rc = w->WaitFor([] {});
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-5s %8.3f s  result 0x%04X  reports %lld  last %lld of %lld\n", kind.c_str(), secs, rc,
                static_cast<long long>(reports), static_cast<long long>(last), static_cast<long long>(total));
    return rc == 0 ? 0 : 1;
}
