#include "gui/VersionFinder.h"

#include <set>
#include <vector>

#include "core/PathText.h"

namespace qv {

namespace {

// Keeps the records of one try, so that only the winner's reach the caller.
class TCollect final : public TSearchSink {
public:
    explicit TCollect(TSearchSink& outer) : FOuter(outer) {}
    void Found(const TItemRecord& item) override { Items.push_back(item); }
    bool KeepGoing() override { return FOuter.KeepGoing(); }
    // The sets that hold a copy.
    size_t Sets() const {
        std::set<std::string> sets;
        for (const TItemRecord& i : Items)
            if (i.State == TItemState::isRestored) sets.insert(i.Set);
        return sets.size();
    }
    std::vector<TItemRecord> Items;

private:
    TSearchSink& FOuter;
};

}  // namespace

TSearchOutcome FindCopiesOf(const std::string& file, TSearchSink& sink, std::string& base) {
    base.clear();
    TSearchOutcome best;
    std::vector<TItemRecord> bestItems;
    size_t bestSets = 0;
    // base = the folder above the set; rel = the path below the set (drive folders included).
    size_t cut = file.rfind(PathDelim);
    std::string rel = cut == std::string::npos ? file : file.substr(cut + 1);
    for (int level = 0; level < kVersionBaseLevels && cut != std::string::npos && cut > 0; ++level) {
        const size_t above = file.rfind(PathDelim, cut - 1);
        if (above == std::string::npos) break;
        const std::string tryBase = above == 0 ? std::string(1, PathDelim) : file.substr(0, above);
        TCollect collect(sink);
        const TSearchOutcome outcome = FindVersions(tryBase, rel, TTimeRange{}, collect);
        if (outcome.Stopped) {
            best.Stopped = true;
            return best;
        }
        const size_t sets = collect.Sets();
        // Past the base of the sets the copies thin out again: no need to walk up to the root.
        if (bestSets >= 2 && sets < bestSets) break;
        if (sets > bestSets) {
            bestSets = sets;
            best = outcome;
            bestItems = std::move(collect.Items);
            base = tryBase;
        }
        rel = file.substr(above + 1);
        cut = above;
    }
    for (const TItemRecord& item : bestItems) {
        if (!sink.KeepGoing()) {
            best.Stopped = true;
            break;
        }
        sink.Found(item);
    }
    return best;
}

}  // namespace qv
