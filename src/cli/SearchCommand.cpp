#include "cli/SearchCommand.h"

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
    TLineSink(int outFd, int errFd, bool withSet) : FOut(outFd), FErr(errFd), FWithSet(withSet) {}

    void Found(const TItemRecord& item) override {
        if (item.State == TItemState::isFailed) {
            WriteFully(FErr, PlaceFailedLine(item));
            return;
        }
        if (!WriteFully(FOut, FoundLine(item, FWithSet))) FOutputFailed = true;
    }
    // A reader that went away (a closed pipe) ends the search too.
    bool KeepGoing() override { return !StopRequested() && !FOutputFailed; }

    bool OutputFailed() const { return FOutputFailed; }

private:
    int FOut, FErr;
    bool FWithSet;
    bool FOutputFailed = false;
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
    WriteFully(errFd, FormatText(Translate(versions ? clitexts::kCopiesFound : clitexts::kFilesFound), outcome.Found) +
                          "\n");
    if (sink.OutputFailed()) return esErrors;
    if (outcome.Stopped) return esCancelled;
    return outcome.Found > 0 && outcome.Failed == 0 ? esOk : esErrors;
}

}  // namespace qv
