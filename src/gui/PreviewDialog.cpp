/*
 * Shows a finished plan as a line of counts above a read-only table, with an OK button. The
 * constructor builds the empty controls; SetPlan fills them and can be called again, as it
 * replaces the text and the rows. The counts come from the summary and the rows from the records,
 * so both must belong to the same run.
 */
#include "gui/PreviewDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/TextFormat.h"
#include "core/Translate.h"
#include "gui/Accelerators.h"
#include "gui/ActionTexts.h"
#include "gui/DialogTexts.h"
#include "gui/ItemWording.h"
#include "gui/QtText.h"

namespace qv {

namespace {

QString Tr(const char* msgid) { return Qs(Translate(msgid)); }

// The decisions in the order the counts show them.
constexpr TPlanDecision kShownOrder[] = {
    TPlanDecision::pdNew,         TPlanDecision::pdReplace,      TPlanDecision::pdKeepNotNewer,
    TPlanDecision::pdKeepOneHour, TPlanDecision::pdKeepNever,    TPlanDecision::pdKeepReadOnly,
    TPlanDecision::pdRefuseUnsafe, TPlanDecision::pdWouldFail,   TPlanDecision::pdSkipped};

}  // namespace

TPreviewDialog::TPreviewDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PreviewDialog"));
    setWindowTitle(Tr(texts::actions::kPreviewCaption));
    laCounts = new QLabel(this);
    laCounts->setObjectName(QStringLiteral("laCounts"));
    laCounts->setTextFormat(Qt::PlainText);
    laCounts->setWordWrap(true);
    lvPlan = new QTreeWidget(this);
    lvPlan->setObjectName(QStringLiteral("lvPlan"));
    lvPlan->setRootIsDecorated(false);
    lvPlan->setUniformRowHeights(true);
    lvPlan->setAllColumnsShowFocus(true);
    lvPlan->setSortingEnabled(true);
    lvPlan->setHeaderLabels({Tr(texts::actions::kColumnFile), Tr(texts::actions::kColumnDecision),
                             Tr(texts::actions::kColumnReason)});
    lvPlan->setAccessibleName(Tr(texts::actions::kPreviewCaption));
    // The file column takes the width the other two leave. Stretching the last section is switched
    // off, since the reason column would otherwise grow past its contents.
    lvPlan->header()->setSectionResizeMode(colFile, QHeaderView::Stretch);
    lvPlan->header()->setSectionResizeMode(colDecision, QHeaderView::ResizeToContents);
    lvPlan->header()->setSectionResizeMode(colReason, QHeaderView::ResizeToContents);
    lvPlan->header()->setStretchLastSection(false);
    auto* buttons = new QDialogButtonBox(this);
    OKBtn = buttons->addButton(Qs(Translate(kDomainDialogs, texts::dialogs::kOk)), QDialogButtonBox::AcceptRole);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(laCounts);
    layout->addWidget(lvPlan, 1);
    layout->addWidget(buttons);
    resize(640, 400);
    AddAccelerators(*this);
}

void TPreviewDialog::SetPlan(const std::vector<TItemRecord>& items, const TRunSummary& summary, int tolerance) {
    QStringList counts;
    for (const TPlanDecision d : kShownOrder) {
        // The decision's value is the index into Decisions; kShownOrder sets just the order, and a
        // decision absent from it would not be counted here.
        const unsigned n = summary.Decisions[static_cast<int>(d)];
        if (n == 0) continue;
        counts << Qs(FormatText(Translate(texts::actions::kDecisionCount), DecisionCountName(d), n));
    }
    // Counts of 3, 0 and 2 leave two parts joined by a comma; if all are 0, the list is empty and
    // the kPreviewNothing text stands alone.
    laCounts->setText(counts.isEmpty() ? Tr(texts::actions::kPreviewNothing) : counts.join(QStringLiteral(", ")));
    // Off while the rows go in, as a sorted tree would order them again on insertion.
    lvPlan->setSortingEnabled(false);
    lvPlan->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(items.size()));
    for (const TItemRecord& item : items) {
        // Made without a parent: addTopLevelItems hands the rows to the tree, whose clear()
        // deletes them at the next SetPlan.
        auto* row = new QTreeWidgetItem;
        row->setText(colFile, Qs(item.Source));
        row->setToolTip(colFile, Qs(item.Target.empty() ? item.Source : item.Target));
        row->setText(colDecision, Qs(DecisionName(PlanDecision(item))));
        const QString reason = Qs(DecisionReason(item, tolerance));
        row->setText(colReason, reason);
        row->setToolTip(colReason, reason);
        row->setData(colDecision, Qt::UserRole, static_cast<int>(PlanDecision(item)));
        rows.push_back(row);
    }
    lvPlan->addTopLevelItems(rows);
    lvPlan->setSortingEnabled(true);
    lvPlan->sortByColumn(-1, Qt::AscendingOrder);
}

}  // namespace qv
