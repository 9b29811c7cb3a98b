// Drives the restore engine without a user: mode Directory over a tree, or the scan of mode
// From schedule (answering No to the start question, so only the scan is timed).
//
//   qv_bench_restore dir SOURCE TARGET
//   qv_bench_restore schedule BASE TARGET YYYY-MM-DD [SETMASK]
// Prints files, seconds, files per second and the peak resident memory (kB) before and after.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "restore/RestoreMain.h"

namespace {

class TBenchFrontend : public qv::TRestoreFrontend {
public:
    qv::TRestoreMode Mode = qv::TRestoreMode::rmDirectory;
    std::string Target, Folder, Sets;
    qv::TCalendarDay Day;
    bool StartRestore = true;
    std::string Question, Summary;

    qv::TRestoreMode RestoreMode() override { return Mode; }
    std::string TargetText() override { return Target; }
    qv::TOverwriteMode OverwriteMode() override { return qv::TOverwriteMode::omAlways; }
    bool OverwriteProtected() override { return false; }
    bool UnpackGzip() override { return true; }
    qv::TCalendarDay ReferenceDate() override { return Day; }
    std::string SetMask() override { return Sets; }
    std::string DriveMask() override { return ""; }
    std::string SelectedFolder() override { return Folder; }
    std::vector<std::string> SelectedFiles() override { return {}; }
    int32_t DeltaTime() override { return 2; }
    bool DstIgnore() override { return false; }
    void ShowFile(const std::string&) override {}
    void ShowProgress(int) override {}
    void ShowBytes(int64_t, int64_t) override {}
    void ShowBusy(bool) override {}
    void ShowStatus(bool) override {}
    void ItemDone(const qv::TItemRecord&) override {}
    bool Confirm(const qv::TMessage& question) override {
        Question = question.Text;
        // The target questions are answered Yes; the schedule's start question as asked.
        return question.Id != qv::TMessageId::miStartSchedule || StartRestore;
    }
    void Error(const qv::TMessage& message, qv::TBoxPlace) override { Summary = message.Text; }
    qv::TPasswordAnswer AskPassword(const qv::TPasswordQuestion&, qv::TSecretBytes&) override {
        return {qv::TPasswordResult::prCancel};
    }
    void ShowSummary(const qv::TRunSummary& summary) override { Summary = summary.Info; }
    void Pump() override {}
};

long MaxRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s dir SOURCE TARGET | schedule BASE TARGET YYYY-MM-DD [SETMASK]\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    TBenchFrontend fe;
    fe.Folder = argv[2];
    fe.Target = argv[3];
    if (mode == "schedule") {
        if (argc < 5) return 2;
        fe.Mode = qv::TRestoreMode::rmSchedule;
        std::sscanf(argv[4], "%d-%d-%d", &fe.Day.Year, &fe.Day.Month, &fe.Day.Day);
        fe.Sets = argc > 5 ? argv[5] : "*";
        fe.StartRestore = false;
    }
    qv::TRestoreJob job(fe);
    const long rssBefore = MaxRssKb();
    const auto t0 = std::chrono::steady_clock::now();
    job.Start();
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const auto& r = job.LastRun();
    const unsigned files = mode == "schedule" ? r.Candidates : r.Copied;
    std::printf("mode=%s files=%u errors=%u seconds=%.3f files_per_second=%.0f rss_before_kb=%ld rss_max_kb=%ld\n",
                mode.c_str(), files, r.Errors, secs, files / secs, rssBefore, MaxRssKb());
    std::printf("text: %s%s\n", fe.Question.empty() ? "" : (fe.Question + " | ").c_str(), fe.Summary.c_str());
    return r.Errors == 0 ? 0 : 1;
}
