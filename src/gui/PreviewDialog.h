#pragma once
// The preview of a restore: what Start would do with every file of the current mode and settings,
// as a table (file, decision, reason) below the counts per decision. Made from the records of a
// plan run, which writes nothing. Runs on the window thread.
#include <QDialog>

#include <vector>

#include "restore/RunRecords.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace qv {

class TPreviewDialog final : public QDialog {
    Q_OBJECT
public:
    enum TColumn { colFile = 0, colDecision, colReason, colCount };

    explicit TPreviewDialog(QWidget* parent = nullptr);
    // Fills the table from the plan's records and its counts per decision; `tolerance` is the
    // run's tolerance in seconds.
    void SetPlan(const std::vector<TItemRecord>& items, const TRunSummary& summary, int tolerance);

private:
    QLabel* laCounts;
    QTreeWidget* lvPlan;
    QPushButton* OKBtn;
};

}  // namespace qv
