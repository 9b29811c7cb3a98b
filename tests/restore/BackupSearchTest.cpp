// Searching backups by name and date (inside zip archives too), against find and Python's listing
// of the same tree; stopping at once; every copy of one file across the sets of a schedule.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "RestoreTestUtil.h"
#include "restore/BackupSearch.h"

using namespace qv;
using namespace qvtest;

namespace {

// The files get their times as this value plus or minus whole days (86400 seconds), and the date
// ranges are written as offsets of hours or days from it, so the expected results can be read off
// the offsets.
constexpr int64_t kTime = 1710064800;  // 2024-03-10 10:00 UTC

// Keeps what the search hands over, in the order it comes. A test reads Items directly where that
// order matters and through Sources where it does not.
class TCollect : public TSearchSink {
public:
    std::vector<TItemRecord> Items;
    // The default is a count no test reaches, so KeepGoing stays true unless a test lowers it.
    size_t StopAfter = SIZE_MAX;
    void Found(const TItemRecord& item) override { Items.push_back(item); }
    // With StopAfter 3 this is true while 0, 1 or 2 items are held and false from the third on.
    bool KeepGoing() override { return Items.size() < StopAfter; }
    // Filters by state, so a failed item does not slip into a list of finds: a test that expects a
    // failure has to ask for isFailed. Sorting makes the result independent of the order in which
    // folders are listed.
    std::vector<std::string> Sources(TItemState state = TItemState::isRestored) const {
        std::vector<std::string> out;
        for (const auto& i : Items)
            if (i.State == state) out.push_back(i.Source);
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Empty lines are dropped because the output of the tools ends in a line break or is empty
// altogether. The sort matches the one in TCollect::Sources, so both lists can be compared as they
// are.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    std::sort(out.begin(), out.end());
    return out;
}

// Tmp has to stay declared before Root, whose initializer uses it. Root is just a path at first: a
// test that starts with something other than Put creates the folder itself.
struct BackupSearch : ::testing::Test {
    TempDir Tmp;
    std::string Root = Tmp / "backup";
    // A path below the root, "a/b" in the system's form.
    std::string R(const std::string& rel) const { return Root + NativeName("/" + rel); }
    // Creates the folders on the way and sets the time last, since writing the text would set it
    // to the present again.
    void Put(const std::string& rel, const std::string& text = "x", int64_t time = kTime) {
        const std::string path = Root + NativeName("/" + rel);
        MakeDir(path.substr(0, path.find_last_of("/\\")));
        WriteText(path, text);
        SetMTime(path, time);
    }
    // What find -iname and a listing of the archives by Python's zipfile give for `mask`.
    std::vector<std::string> Peers(const std::string& mask) {
        std::string found, members;
        // Zip files themselves are left out here, as the search is expected to list their members
        // instead; otherwise the mask "*" would add the archive as one more name.
        PeerRun(Root, "find . -type f ! -iname '*.zip' -iname " + Quote(mask), &found);
        // Compares the mask with the last component of a member name, both in lower case, and
        // skips folder entries. The output has the form the search uses for a member: path of the
        // archive, a slash, name of the member.
        const std::string script =
            "import fnmatch,os,sys,zipfile\n"
            "for d,_,fs in os.walk(sys.argv[1]):\n"
            "  for f in fs:\n"
            "    if not f.lower().endswith('.zip'): continue\n"
            "    p=os.path.join(d,f)\n"
            "    for i in zipfile.ZipFile(p).infolist():\n"
            "      if not i.is_dir() and fnmatch.fnmatch(i.filename.split('/')[-1].lower(), sys.argv[2].lower()):\n"
            "        print(p+'/'+i.filename)\n";
        PeerRun(Root, "python3 -c " + Quote(script) + " . " + Quote(mask), &members);
        // They name what they found from "."; the search from the root.
        std::vector<std::string> out;
        // A line "./sub/notes.txt" loses its dot and becomes Root + "/sub/notes.txt".
        for (const std::string& line : Lines(found + members)) out.push_back(Root + NativeName(line.substr(1)));
        return out;
    }
};

}  // namespace

TEST_F(BackupSearch, NamesAsFindAndTheArchiveListingGiveThem) {
    Put("Report.DOCX");
    Put("report-2.docx");
    Put("sub/deeper/old report.docx");
    Put("sub/notes.txt");
    Put("sub/.hidden.docx");
    Put("sub/Ünïcode report.docx");
    // The member report.docx/inner.txt sits in a folder that looks like a match: "*.TXT" has to
    // find it and "*report*.docx" must not. The entry "letters/" is a folder and may not turn up
    // even for "*".
    ASSERT_EQ(PeerRun(R("sub"), "python3 -c " +
                  Quote("import zipfile; z=zipfile.ZipFile('arch.zip','w'); z.writestr('letters/',''); "
                        "z.writestr('letters/REPORT.docx','a'); z.writestr('letters/x.txt','b'); "
                        "z.writestr('report.docx/inner.txt','c'); z.close()")),
              0);
    // The masks differ in case from the names and cover both wildcards. "r?port*" takes
    // Report.DOCX but not "old report.docx", as a mask has to fit the whole name; "nothing*"
    // expects an empty list without a failure.
    for (const char* mask : {"*report*.docx", "*.TXT", "r?port*", "*", "nothing*"}) {
        SCOPED_TRACE(mask);
        TCollect sink;
        TSearchQuery q;
        q.NameMask = mask;
        const TSearchOutcome o = SearchBackup(Root, q, sink);
        EXPECT_EQ(sink.Sources(), Peers(mask));
        EXPECT_EQ(o.Found, sink.Items.size());
        EXPECT_EQ(o.Failed, 0u);
        EXPECT_FALSE(o.Stopped);
    }
}

TEST_F(BackupSearch, StoredFormsDatesAndFolderInsideAnArchive) {
    // The plain file lies beside Root, not in it, so the search does not meet it.
    WriteText(Tmp / "plain", "some text to pack");
    MakeDir(Root);
    MakeGz(Tmp / "plain", R("a.txt.gz"));
    SetMTime(R("a.txt.gz"), kTime);
    // Forty letters are no real encrypted file; the kind is expected from the name alone, without
    // reading the content.
    Put("b.txt.enc", std::string(40, 'e'), kTime - 86400);
    Put("c.txt", "plain", kTime + 86400);
    // A thousand equal letters shrink when deflated, so Size and StoredSize of in/d.txt must
    // differ. Zip times carry no time zone, which is why the date is two days away from kTime.
    ASSERT_EQ(PeerRun(Root, "python3 -c " +
                  Quote("import zipfile; z=zipfile.ZipFile('z.zip','w',zipfile.ZIP_DEFLATED); "
                        "z.writestr(zipfile.ZipInfo('in/d.txt',(2024,3,12,12,0,0)),'d'*1000,zipfile.ZIP_DEFLATED); "
                        "z.writestr(zipfile.ZipInfo('out/e.txt',(2024,3,12,12,0,0)),'e'); z.close()")),
              0);
    // A name matches as stored and as a restore names it.
    TCollect sink;
    TSearchQuery q;
    // One character before ".txt": a.txt.gz and b.txt.enc fit just by the name they have after a
    // restore, a.txt and b.txt.
    q.NameMask = "?.txt";
    SearchBackup(Root, q, sink);
    EXPECT_EQ(sink.Sources(), (std::vector<std::string>{R("a.txt.gz"), R("b.txt.enc"), R("c.txt"),
                                                        R("z.zip/in/d.txt"), R("z.zip/out/e.txt")}));
    for (const auto& i : sink.Items) {
        SCOPED_TRACE(i.Source);
        if (i.Source.ends_with(".enc")) {
            EXPECT_EQ(i.Kind, TItemKind::ikEncrypted);
            EXPECT_EQ(i.StoredSize, 40);
            EXPECT_EQ(i.Time, kTime - 86400);
        } else if (i.Source.ends_with("d.txt")) {
            EXPECT_EQ(i.Kind, TItemKind::ikMember);
            EXPECT_EQ(i.Size, 1000);
            EXPECT_LT(i.StoredSize, 1000);
        } else if (i.Source.ends_with(".gz")) {
            EXPECT_EQ(i.Kind, TItemKind::ikGzip);
            EXPECT_EQ(i.Time, kTime);
            // The exact size depends on the compressor, so the test asks merely for more than
            // nothing.
            EXPECT_GT(i.StoredSize, 0);
        }
    }
    // Two hours around kTime: the other files are a day off, the members two days in any time zone.
    TCollect day;
    // The query is used again; with the mask emptied, the dates alone decide.
    q.NameMask.clear();
    // Each flag switches on the bound that follows it: from 09:00 to 11:00 UTC on the day of
    // kTime.
    q.Times = {true, kTime - 3600, true, kTime + 3600};
    SearchBackup(Root, q, day);
    EXPECT_EQ(day.Sources(), (std::vector<std::string>{R("a.txt.gz")}));
    // A folder inside an archive; a missing source is a failure.
    TCollect inside;
    SearchBackup(R("z.zip/in"), TSearchQuery{}, inside);
    EXPECT_EQ(inside.Sources(), (std::vector<std::string>{R("z.zip/in/d.txt")}));
    TCollect missing;
    const TSearchOutcome o = SearchBackup(R("nothing"), TSearchQuery{}, missing);
    EXPECT_EQ(o.Failed, 1u);
    // The source that is not there is itself handed to the sink as a failed item, besides being
    // counted.
    EXPECT_EQ(missing.Sources(TItemState::isFailed), std::vector<std::string>{R("nothing")});
}

TEST_F(BackupSearch, StopsAsSoonAsTheSinkSaysSo) {
    for (int i = 0; i < 50; ++i) Put("f" + std::to_string(i) + ".txt");
    TCollect sink;
    sink.StopAfter = 3;
    const TSearchOutcome o = SearchBackup(Root, TSearchQuery{}, sink);
    EXPECT_TRUE(o.Stopped);
    // Exactly 3 of the 50 files: the sink has to be asked after each item, as a search that asked
    // once per folder would deliver more.
    EXPECT_EQ(sink.Items.size(), 3u);
}

// Every copy of one file (or of the files below one folder) across the sets, with drive folders;
// sorted by path, then time; the date range limits them.
TEST_F(BackupSearch, VersionsAcrossSetsAndDriveFolders) {
    Put("BD1/C/docs/report.txt", "one", kTime);
    Put("BD2/C/docs/REPORT.TXT", "two", kTime + 86400);
    Put("BD3/C/docs/report.txt.gz", "three", kTime + 2 * 86400);
    Put("BD3/C/docs/other.txt", "other", kTime);
    Put("BD3/D/docs/report.txt", "drive D", kTime);
    Put("BD4/C/docs/sub/inner.txt", "inner", kTime + 86400);
    TCollect sink;
    TSearchOutcome o = FindVersions(Root, NativeName("C/docs/report.txt"), TTimeRange{}, sink);
    std::vector<std::string> got;
    // Writes set and distance from kTime in seconds, so two days later reads "BD3 172800".
    for (const auto& i : sink.Items) got.push_back(i.Set + " " + std::to_string(i.Time - kTime));
    EXPECT_EQ(got, (std::vector<std::string>{"BD1 0", "BD2 86400", "BD3 172800"}));
    EXPECT_EQ(o.Found, 3u);
    EXPECT_EQ(sink.Items.back().Kind, TItemKind::ikGzip);

    TCollect ranged;
    // BD1 lies an hour before the range. The copy in BD3 has exactly the time of the upper bound
    // and is still left out, so the end of a range does not belong to it.
    FindVersions(Root, NativeName("C/docs/report.txt"), {true, kTime + 3600, true, kTime + 2 * 86400}, ranged);
    ASSERT_EQ(ranged.Items.size(), 1u);
    EXPECT_EQ(ranged.Items[0].Set, "BD2");

    // A folder: every copy of every file below it, by path.
    TCollect folder;
    // The path below the set orders the list before the set does: other.txt from BD3 comes ahead
    // of report.txt from BD1.
    FindVersions(Root, NativeName("C/docs"), TTimeRange{}, folder);
    got.clear();
    for (const auto& i : folder.Items) got.push_back(i.Set + " " + i.Source.substr(Root.size() + 1));
    EXPECT_EQ(got, (std::vector<std::string>{"BD3 " + NativeName("BD3/C/docs/other.txt"), "BD1 " + NativeName("BD1/C/docs/report.txt"),
                                             "BD2 " + NativeName("BD2/C/docs/REPORT.TXT"), "BD3 " + NativeName("BD3/C/docs/report.txt.gz"),
                                             "BD4 " + NativeName("BD4/C/docs/sub/inner.txt")}));

    TCollect none;
    o = FindVersions(Tmp / "no-base", NativeName("C/docs"), TTimeRange{}, none);
    EXPECT_EQ(o.Failed, 1u);
    ASSERT_EQ(none.Items.size(), 1u);
    EXPECT_EQ(none.Items[0].Cause, TItemCause::icNotFound) << none.Items[0].SystemText;
}
