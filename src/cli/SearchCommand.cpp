#include "cli/SearchCommand.h"

#include <chrono>

#include "cli/CliTexts.h"
#include "cli/ListText.h"
#include "cli/StopSignal.h"
#include "cli/Terminal.h"
#include "core/Translate.h"
#include "restore/BackupSearch.h"

namespace qv {

namespace {

class TLineSink final : public TSearchSink {
public:
    TLineSink(int outFd, int errFd, bool withSet)
        : FOut(outFd), FErr(errFd), FWithSet(withSet), FLineByLine(IsTerminal(outFd)) {}

    void Found(const TItemRecord& item) override {
        if (item.State == TItemState::isFailed) {
            // Kept in order with the lines found before it.
            Flush();
            WriteFully(FErr, PlaceFailedLine(item));
            return;
        }
        if (FPending.empty()) FOldest = std::chrono::steady_clock::now();
        FPending += FoundLine(item, FWithSet);
        if (FLineByLine || FPending.size() >= kBatch) Flush();
    }
    // A reader that went away (a closed pipe) ends the search too.
    bool KeepGoing() override {
        if (!FPending.empty() && std::chrono::steady_clock::now() - FOldest >= kLatest) Flush();
        return !StopRequested() && !FOutputFailed;
    }

    // Lines for a pipe or a file go out in batches: one write per line costs more than the search
    // of a large archive itself. None waits longer than kLatest while the search goes on.
    void Flush() {
        if (FPending.empty()) return;
        if (!WriteFully(FOut, FPending)) FOutputFailed = true;
        FPending.clear();
    }

    bool OutputFailed() const { return FOutputFailed; }

private:
    static constexpr size_t kBatch = 64 * 1024;
    static constexpr std::chrono::milliseconds kLatest{100};

    int FOut, FErr;
    bool FWithSet;
    bool FLineByLine;
    bool FOutputFailed = false;
    std::string FPending;
    std::chrono::steady_clock::time_point FOldest;
};

}  // namespace

int RunSearchCommand(const TCliOptions& options, int outFd, int errFd) {
    const bool versions = options.Command == TCliCommand::ccVersions;
    TLineSink sink(outFd, errFd, versions);
    TSearchOutcome outcome;
    if (versions) {
        outcome = FindVersions(options.Sources.at(0), options.VersionPath, options.Times, sink);
    } else {
        TSearchQuery query;
        query.NameMask = options.NameMask;
        query.Times = options.Times;
        outcome = SearchBackup(options.Sources.at(0), query, sink);
    }
    sink.Flush();
    WriteFully(errFd, FormatText(Translate(versions ? clitexts::kCopiesFound : clitexts::kFilesFound), outcome.Found) +
                          "\n");
    if (sink.OutputFailed()) return esErrors;
    if (outcome.Stopped) return esCancelled;
    return outcome.Found > 0 && outcome.Failed == 0 ? esOk : esErrors;
}

}  // namespace qv
