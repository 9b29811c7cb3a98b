// The progress hand-off between a worker and its owner: one report in flight. The worker goes on
// with its next block while the owner handles a report, yet the owner sees what it saw when the
// worker waited for each one: every report before the end, none after a Stop, none while paused.
#include <atomic>
#include <chrono>
#include <thread>

#include "WorkerBackupWriter.h"
#include "WorkerTestUtil.h"
#include "core/ResultCodes.h"
#include "crypt/AesLib.h"
#include "transfer/DecryptThread.h"
#include "transfer/GUnZipThread.h"
#include "transfer/ProgressChannel.h"

using namespace qv;
using namespace qvtest;

namespace {

constexpr uint32_t kBlock = 64 * 1024;
// How long a handler holds the owner so that the worker runs into its next report meanwhile. The
// results do not depend on it; a shorter one only shows a fault less often.
constexpr auto kLinger = std::chrono::milliseconds(30);

enum class TKind { Plain, Gz, Enc };
struct TKindCase {
    const char* Name;
    TKind Kind;
    TResultCode Op;
};
// The three block loops: the kernel copy, inflate, and decryption of a record.
const TKindCase kKinds[] = {
    {"plain", TKind::Plain, opCopy},
    {".gz", TKind::Gz, opGunzip},
    {".enc", TKind::Enc, opDecrypt},
};

class ProgressHandOffTest : public WorkerFixture {
protected:
    void SetUp() override {
        WorkerFixture::SetUp();
        Data = MakeData(8 * kBlock + 321, 31, false);
        WriteAll(Src("data"), Data);
        TGzWriteOptions o;
        ASSERT_TRUE(WriteGzBackup(Src("data"), Src("data.gz"), o));
        TEncryption writer("secret", 0, kBlock);
        ASSERT_TRUE(WriteEncBackup(Src("data"), Src("data.enc"), writer));
    }
    std::unique_ptr<TCopyThread> Worker(TKind kind, const std::string& name) {
        switch (kind) {
            case TKind::Gz:
                return std::make_unique<TGUnZipThread>(Src("data.gz"), To(name), nullptr, kBlock);
            case TKind::Enc:
                return std::make_unique<TDecryptThread>(Src("data.enc"), To(name), &Engine, kBlock);
            case TKind::Plain:
                break;
        }
        return std::make_unique<TCopyThread>(Src("data"), To(name), kBlock);
    }
    // The reports of an undisturbed restore of `kind`.
    std::vector<int64_t> Reference(TKind kind) {
        auto w = Worker(kind, "reference");
        std::vector<TReport> reports;
        EXPECT_EQ(RunRecorded(*w, reports), 0u);
        EXPECT_EQ(ReadAll(Out("reference")), Data);
        std::filesystem::remove(Out("reference"));
        std::vector<int64_t> counts;
        for (const auto& r : reports) counts.push_back(r.Count);
        return counts;
    }

    std::vector<uint8_t> Data;
    TEncryption Engine{"secret", 0, kBlock};
};

// A Stop from the handler of report k, early, in the middle or at the last report: no report after
// it reaches the owner, the body ends with a user break and the existing file stays as it was.
TEST_F(ProgressHandOffTest, StopFromAHandlerDeliversNothingAfterIt) {
    WriteText(Out("f"), "existing");
    for (const auto& kind : kKinds) {
        const auto reference = Reference(kind.Kind);
        ASSERT_GE(reference.size(), 4u) << kind.Name;
        for (const size_t k : {size_t{2}, reference.size() / 2, reference.size()}) {
            SCOPED_TRACE(std::string(kind.Name) + ", Stop at report " + std::to_string(k));
            auto w = Worker(kind.Kind, "f");
            std::vector<int64_t> seen;
            w->SetOnProgress([&](TFileAction, int64_t c, bool) {
                seen.push_back(c);
                if (seen.size() == k) {
                    w->CancelThread();
                    std::this_thread::sleep_for(kLinger);
                }
            });
            w->Start();
            EXPECT_EQ(w->WaitFor(), rcUserBreak | kind.Op);
            EXPECT_EQ(seen, std::vector<int64_t>(reference.begin(), reference.begin() + static_cast<ptrdiff_t>(k)));
            EXPECT_EQ(ReadText(Out("f")), "existing");
            EXPECT_EQ(Listing(), std::set<std::string>{"f"});
        }
    }
}

// A Pause from the handler of report 2: while paused no further report comes and the file is not
// there; after Continue the rest arrives as in an undisturbed restore.
TEST_F(ProgressHandOffTest, PauseFromAHandlerHoldsTheNextReport) {
    for (const auto& kind : kKinds) {
        SCOPED_TRACE(kind.Name);
        const auto reference = Reference(kind.Kind);
        auto w = Worker(kind.Kind, "f");
        std::vector<int64_t> seen;
        w->SetOnProgress([&](TFileAction, int64_t c, bool) {
            seen.push_back(c);
            if (seen.size() == 2) {
                w->Pause();
                std::this_thread::sleep_for(kLinger);
            }
        });
        w->Start();
        while (!w->HeldAtPause()) w->ServeFor(std::chrono::milliseconds(50));
        EXPECT_FALSE(w->ServeFor(std::chrono::milliseconds(20)));
        EXPECT_FALSE(w->Done());
        EXPECT_EQ(seen.size(), 2u);
        EXPECT_FALSE(Exists(Out("f")));
        w->Continue();
        EXPECT_EQ(w->WaitFor(), 0u);
        EXPECT_EQ(seen, reference);
        EXPECT_EQ(ReadAll(Out("f")), Data);
        std::filesystem::remove(Out("f"));
    }
}

// An owner busy with other events between reports lets the worker finish its last block before the
// owner comes back: once Done is seen, every report has been handled, on success and on a failure
// alike, and serving on finds nothing more.
TEST_F(ProgressHandOffTest, EveryReportIsHandledBeforeDone) {
    const auto enc = ReadAll(Src("data.enc"));
    WriteAll(Src("cut.enc"), std::vector<uint8_t>(enc.begin(), enc.end() - 5 * kBlock));
    for (const auto& kind : kKinds) {
        SCOPED_TRACE(kind.Name);
        const auto reference = Reference(kind.Kind);
        for (const bool cut : {false, true}) {
            if (cut && kind.Kind != TKind::Enc) continue;
            auto w = cut ? std::make_unique<TDecryptThread>(Src("cut.enc"), To("f"), &Engine, kBlock)
                         : Worker(kind.Kind, "f");
            std::vector<int64_t> seen;
            w->SetOnProgress([&](TFileAction, int64_t c, bool) { seen.push_back(c); });
            w->Start();
            while (!w->Done()) {
                w->ServeFor(std::chrono::milliseconds(50));
                std::this_thread::sleep_for(std::chrono::milliseconds(3));  // the owner's other events
            }
            const auto atDone = seen;
            for (int i = 0; i < 3; ++i) EXPECT_TRUE(w->ServeFor(std::chrono::milliseconds(5)));
            EXPECT_EQ(seen, atDone);
            if (cut) {
                EXPECT_EQ(w->WaitFor(), 0x610Bu);
                EXPECT_GE(seen.size(), 3u);
                EXPECT_TRUE(Listing().empty());
            } else {
                EXPECT_EQ(w->WaitFor(), 0u);
                EXPECT_EQ(seen, reference);
                std::filesystem::remove(Out("f"));
            }
        }
    }
}

// The channel on its own, between two real threads: a report goes out without waiting for its
// handler, the next one waits until it has been handled (the worker is never more than one report
// ahead), and the end comes only after the last report was handled.
TEST(ProgressChannelTest, OneReportInFlight) {
    TProgressChannel channel;
    std::atomic<int> posted{0};
    std::vector<int64_t> seen;
    channel.SetHandler([&](TFileAction, int64_t c, bool) {
        EXPECT_LE(posted.load(), c) << "a report went out before the previous one was handled";
        EXPECT_FALSE(channel.IsDone());
        seen.push_back(c);
    });
    std::thread worker([&] {
        for (int i = 1; i <= 5; ++i) {
            channel.Report(acCopy, i, false);
            posted = i;
        }
        channel.MarkDone();
    });
    while (posted.load() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Nobody serves yet: the first report is out, the second waits.
    std::this_thread::sleep_for(kLinger);
    EXPECT_EQ(posted.load(), 1);
    EXPECT_FALSE(channel.IsDone());
    while (!channel.IsDone()) channel.ServeFor(std::chrono::milliseconds(50));
    worker.join();
    EXPECT_EQ(seen, (std::vector<int64_t>{1, 2, 3, 4, 5}));
}

// The owner stops serving with one report posted and the worker waiting to post the next: Shutdown
// releases it for good, its reports are dropped and it ends without anyone serving.
TEST(ProgressChannelTest, ShutdownWithAReportPostedReleasesTheWorker) {
    TProgressChannel channel;
    std::atomic<int> handled{0};
    std::atomic<int> posted{0};
    channel.SetHandler([&](TFileAction, int64_t, bool) { ++handled; });
    std::thread worker([&] {
        for (int i = 1; i <= 3; ++i) {
            channel.Report(acCopy, i, false);
            posted = i;
        }
        channel.Flush();
        channel.MarkDone();
    });
    while (posted.load() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    channel.Shutdown();
    worker.join();
    EXPECT_EQ(posted.load(), 3);
    EXPECT_TRUE(channel.IsDone());
    EXPECT_TRUE(channel.ServeFor(std::chrono::milliseconds(0)));
    EXPECT_EQ(handled.load(), 0);
}

}  // namespace
