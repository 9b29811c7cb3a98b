#pragma once
// Shared pieces of the worker tests: a temporary backup and target folder, progress recording,
// and listing a folder to prove that nothing but the expected names is left.
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/TargetDir.h"
#include "support/PeerRuns.h"
#include "support/TestSupport.h"
#include "transfer/CopyThread.h"

namespace qvtest {

struct TReport {
    qv::TFileAction Action;
    int64_t Count;
    std::thread::id Thread;
};

class WorkerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(OutPath());
        int err = 0;
        Target = qv::TTargetDir::Open(OutPath(), err);
        ASSERT_TRUE(Target) << err;
    }
    std::string Src(const std::string& name) const { return Tmp / name; }
    std::string OutPath() const { return Tmp / "out"; }
    std::string Out(const std::string& name) const { return OutPath() + "/" + name; }
    qv::TTargetName To(const std::string& name, const std::string& relDir = {}) const {
        return qv::TTargetName{Target.get(), relDir, name};
    }
    // Names in the target folder (top level).
    std::set<std::string> Listing(const std::string& sub = {}) const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(sub.empty() ? OutPath() : OutPath() + "/" + sub))
            names.insert(e.path().filename().string());
        return names;
    }
    // Runs the worker to its end on this thread, recording every report.
    qv::TResultCode RunRecorded(qv::TCopyThread& w, std::vector<TReport>& reports) {
        w.SetOnProgress([&reports](qv::TFileAction a, int64_t c, bool) {
            reports.push_back({a, c, std::this_thread::get_id()});
        });
        w.Start();
        return w.WaitFor();
    }

    TempDir Tmp;
    std::unique_ptr<qv::TTargetDir> Target;
};

inline int64_t MTimeOf(const std::string& path) { return WriteTime(path); }
inline void SetMTime(const std::string& path, int64_t seconds) { SetWriteTime(path, seconds); }

// A 256 KiB tmpfs mounted for the life of the object and opened as a target folder, to fill a
// medium; Dir() is null where that is not possible (not root, no mount).
class TSmallTmpfs {
public:
    explicit TSmallTmpfs(const std::string& path) : FPath(path) {
        if (!HaveTool("mount") || !RunningAsRoot()) return;
        std::filesystem::create_directories(path);
        FMounted = Run("mount -t tmpfs -o size=256k tmpfs " + Quote(path)) == 0;
        int err = 0;
        if (FMounted) FDir = qv::TTargetDir::Open(path, err);
    }
    ~TSmallTmpfs() {
        FDir.reset();
        if (FMounted) Run("umount " + Quote(FPath));
    }
    TSmallTmpfs(const TSmallTmpfs&) = delete;
    TSmallTmpfs& operator=(const TSmallTmpfs&) = delete;
    qv::TTargetDir* Dir() const { return FDir.get(); }
    bool Empty() const { return std::filesystem::is_empty(FPath); }

private:
    std::string FPath;
    bool FMounted = false;
    std::unique_ptr<qv::TTargetDir> FDir;
};

inline std::vector<uint8_t> FlipByte(std::vector<uint8_t> data, size_t at) {
    data.at(at) ^= 0x55;
    return data;
}

}  // namespace qvtest
