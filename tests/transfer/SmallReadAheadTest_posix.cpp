// Small files read ahead on a second thread: taken in the order queued with the bytes and the look
// of the file as it was read, files that cannot be read ahead come back unread in their place, a
// file changed after it was read is told apart, and files the run passes over are dropped.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "WorkerTestUtil.h"
#include "core/FileSystem.h"
#include "core/TargetDir.h"
#include "transfer/CopyThread.h"
#include "transfer/SmallReadAhead.h"
#include "transfer/SourceStat.h"

using namespace qv;
using namespace qvtest;

namespace {

class SmallReadAheadTest : public WorkerFixture {};

// The queue items of `paths`, with their targets in `dir` under their own names when it is given.
std::vector<TSmallReadAhead::TItem> Items(const std::vector<std::string>& paths, const TTargetDir* dir = nullptr) {
    std::vector<TSmallReadAhead::TItem> out;
    for (const std::string& p : paths) out.push_back({p, dir, p.substr(p.rfind('/') + 1)});
    return out;
}

TEST_F(SmallReadAheadTest, FilesComeInOrderReadWholeOrUnreadInTheirPlace) {
    // A window of four files: the reader waits for room and reuses the buffers it gets back.
    TSmallReadAhead ahead(4, 1 << 20);
    struct TCase {
        std::string Name;
        size_t Size;  // a regular file of this size; npos: made below
        bool Read;
    };
    const size_t npos = std::string::npos;
    const std::vector<TCase> cases = {
        {"a", 5000, true},  {"empty", 0, true},  {"big", TSmallReadAhead::kFileLimit + 1, false},
        {"b", 12, true},    {"limit", TSmallReadAhead::kFileLimit, true}, {"missing", npos, false},
        {"link", npos, false}, {"folder", npos, false}, {"c", 70, true},
    };
    std::vector<std::string> paths;
    for (size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].Size != npos) WriteAll(Src(cases[i].Name), MakeData(cases[i].Size, static_cast<uint32_t>(i)));
        paths.push_back(Src(cases[i].Name));
    }
    ASSERT_EQ(symlink(Src("a").c_str(), Src("link").c_str()), 0);
    MakeDirs(Src("folder"));
    for (int round = 0; round < 3; ++round) {
        ahead.Expect(Items(paths));
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].Name);
            std::unique_ptr<TSmallFile> f = ahead.Take(paths[i]);
            ASSERT_TRUE(f);
            EXPECT_EQ(f->Path, paths[i]);
            ASSERT_EQ(f->Read, cases[i].Read);
            if (f->Read) {
                const auto want = MakeData(cases[i].Size, static_cast<uint32_t>(i));
                EXPECT_EQ(std::vector<uint8_t>(f->Data().begin(), f->Data().end()), want);
                TFindData look;
                ASSERT_TRUE(GetEntryData(paths[i], false, look));
                EXPECT_EQ(f->Entry.Name, look.Name);
                EXPECT_EQ(f->Entry.Attr, look.Attr);
                EXPECT_EQ(f->Entry.Size, look.Size);
                EXPECT_EQ(f->Entry.LastWriteTime, look.LastWriteTime);
                EXPECT_EQ(f->Entry.CreationTime, look.CreationTime);
                EXPECT_TRUE(SmallFileUnchanged(*f));
            }
            ahead.GiveBack(std::move(f));
        }
        EXPECT_EQ(ahead.Queued(), 0u);
    }
}

TEST_F(SmallReadAheadTest, PassedOverFilesAreDroppedAndAPathNotQueuedDropsNothing) {
    TSmallReadAhead ahead(8, 1 << 20);
    std::vector<std::string> paths;
    for (int i = 0; i < 20; ++i) {
        paths.push_back(Src("f" + std::to_string(i)));
        WriteAll(paths.back(), MakeData(100 + i, i));
    }
    ahead.Expect(Items(paths));
    EXPECT_FALSE(ahead.Take(Src("not-queued")));
    EXPECT_EQ(ahead.Queued(), 20u);
    // Further on than the reader has got, and then within what it has read.
    for (int i : {0, 13, 14, 17, 19}) {
        auto f = ahead.Take(paths[i]);
        ASSERT_TRUE(f) << i;
        EXPECT_EQ(f->Path, paths[i]);
        EXPECT_EQ(f->Size, 100u + i);
        EXPECT_EQ(f->Data()[0], MakeData(100 + i, i)[0]);
        ahead.GiveBack(std::move(f));
    }
    EXPECT_EQ(ahead.Queued(), 0u);
    // Passed over already: not queued any more.
    EXPECT_FALSE(ahead.Take(paths[15]));
    // Clear drops what was queued; the reader goes on with what comes next.
    ahead.Expect(Items(paths));
    ASSERT_TRUE(ahead.Take(paths[0]));
    ahead.Clear();
    EXPECT_EQ(ahead.Queued(), 0u);
    EXPECT_FALSE(ahead.Take(paths[1]));
    ahead.Expect(Items({paths[5]}));
    auto f = ahead.Take(paths[5]);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->Read);
}

TEST_F(SmallReadAheadTest, AFileChangedAfterItWasReadIsToldApart) {
    struct TCase {
        const char* What;
        void (*Change)(const std::string& path, const std::string& other);
        bool Unchanged;
    };
    const std::vector<TCase> cases = {
        {"untouched", [](const std::string&, const std::string&) {}, true},
        {"read again", [](const std::string& p, const std::string&) { (void)ReadAll(p); }, true},
        {"removed", [](const std::string& p, const std::string&) { ASSERT_EQ(unlink(p.c_str()), 0); }, false},
        {"rewritten, same size", [](const std::string& p, const std::string&) { WriteAll(p, MakeData(3000, 99)); }, false},
        {"grown", [](const std::string& p, const std::string&) { WriteAll(p, MakeData(3001, 1)); }, false},
        {"replaced by another file",
         [](const std::string& p, const std::string& o) { ASSERT_EQ(std::rename(o.c_str(), p.c_str()), 0); }, false},
        {"made read-only", [](const std::string& p, const std::string&) { ASSERT_EQ(chmod(p.c_str(), 0444), 0); }, false},
        {"a second name", [](const std::string& p, const std::string& o) {
             ASSERT_EQ(unlink(o.c_str()), 0);
             ASSERT_EQ(link(p.c_str(), o.c_str()), 0);
         }, false},
    };
    TSmallReadAhead ahead;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string path = Src("file"), other = Src("other");
        WriteAll(path, MakeData(3000, 1));
        WriteAll(other, MakeData(3000, 2));
        ahead.Expect(Items({path}));
        auto f = ahead.Take(path);
        ASSERT_TRUE(f);
        ASSERT_TRUE(f->Read);
        // Times of a file system can be coarse: a change must not fall into the same tick.
        usleep(20000);
        c.Change(path, other);
        EXPECT_EQ(SmallFileUnchanged(*f), c.Unchanged);
        ahead.GiveBack(std::move(f));
        unlink(path.c_str());
        unlink(other.c_str());
    }
}

// Both threads at full speed with a small window (for the thread checker as much as for the order).
TEST_F(SmallReadAheadTest, ManyFilesThroughASmallWindow) {
    TSmallReadAhead ahead(6, 64 * 1024);
    std::vector<std::string> paths;
    for (int i = 0; i < 600; ++i) {
        paths.push_back(Src("m" + std::to_string(i)));
        WriteAll(paths.back(), MakeData(static_cast<size_t>(1 + (i * 37) % 9000), i));
    }
    for (size_t from = 0; from < paths.size(); from += 50)
        ahead.Expect(Items(std::vector<std::string>(paths.begin() + from, paths.begin() + from + 50), Target.get()));
    for (size_t i = 0; i < paths.size(); ++i) {
        auto f = ahead.Take(paths[i]);
        ASSERT_TRUE(f) << i;
        ASSERT_TRUE(f->Read) << i;
        ASSERT_EQ(std::vector<uint8_t>(f->Data().begin(), f->Data().end()),
                  MakeData(static_cast<size_t>(1 + (i * 37) % 9000), static_cast<uint32_t>(i)));
        ASSERT_TRUE(f->Pending) << i;
        ahead.GiveBack(std::move(f));
    }
    EXPECT_TRUE(Listing().empty());
}

// The pending target made ahead holds the bytes and shows nowhere until a worker commits it;
// dropped, it leaves nothing.
TEST_F(SmallReadAheadTest, PendingTargetsMadeAheadShowOnlyOnceCommitted) {
    TSmallReadAhead ahead(4, 1 << 20);
    std::vector<std::string> paths;
    for (int i = 0; i < 10; ++i) {
        paths.push_back(Src("p" + std::to_string(i)));
        WriteAll(paths.back(), MakeData(static_cast<size_t>(100 * i), i));
    }
    ahead.Expect(Items(paths, Target.get()));
    for (int i = 0; i < 10; ++i) {
        auto f = ahead.Take(paths[i]);
        ASSERT_TRUE(f && f->Read && f->Pending) << i;
        EXPECT_EQ(f->Pending->FinalName(), "p" + std::to_string(i));
        EXPECT_EQ(Listing().size(), static_cast<size_t>((i + 1) / 2));
        if (i % 2 == 1) {
            ahead.GiveBack(std::move(f));  // kept, say: nothing written
            continue;
        }
        TFindData seen = f->Entry;
        TCopyThread w(paths[i], To("p" + std::to_string(i)));
        w.SetSourceEntry(SourceEntryOf(seen));
        w.SetSourceData(f->Data(), std::move(f->Pending));
        ASSERT_EQ(w.RunHere(), 0);
        EXPECT_EQ(ReadAll(Out("p" + std::to_string(i))), MakeData(static_cast<size_t>(100 * i), i));
        EXPECT_EQ(WriteTime(Out("p" + std::to_string(i))), WriteTime(paths[i]));
        ahead.GiveBack(std::move(f));
    }
    ahead.Clear();
    EXPECT_EQ(Listing(), (std::set<std::string>{"p0", "p2", "p4", "p6", "p8"}));
}

}  // namespace
