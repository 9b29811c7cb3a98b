/*
 * Lists the stored copies of one backup file and lets the user pick one to restore. The
 * constructor builds the window with a busy bar and starts the search at once; records are
 * gathered in batches, and Show() fills the list from them when the search reports its outcome.
 * Each row carries the index of its record in FCopies, which the restore handler uses to set
 * FChosen before it accepts the dialog.
 */
#include "gui/VersionsDialog.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

#include "core/DisplayText.h"
#include "core/TextFormat.h"
#include "core/Translate.h"
#include "gui/Accelerators.h"
#include "gui/ActionTexts.h"
#include "gui/ItemWording.h"
#include "gui/QtText.h"
#include "gui/SearchRunner.h"
#include "gui/VersionFinder.h"
#include "gui/WindowExtraTexts.h"

namespace qv {

namespace {

QString Tr(const char* msgid) { return Qs(Translate(msgid)); }

// A time of 0 gives an empty text. Otherwise the date follows the locale and the clock is local
// time in 24-hour form: 3661 reads 01:01:01 where local time is UTC.
QString TimeText(uint32_t time) {
    if (time == 0) return {};
    const QDateTime at = QDateTime::fromSecsSinceEpoch(time);
    // Copies of one file may lie seconds apart: the seconds are shown.
    return QLocale().toString(at.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           at.time().toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace

TVersionsDialog::TVersionsDialog(const QString& file, QWidget* parent) : QDialog(parent), FFile(file) {
    setObjectName(QStringLiteral("VersionsDialog"));
    const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
    // "/sets/mon/a.txt" gives "a.txt"; without a slash lastIndexOf returns -1, and mid(0) is the
    // whole text.
    setWindowTitle(Qs(FormatText(Translate(texts::actions::kVersionsCaption), Ss(file.mid(slash + 1)))));
    FRunner = new TSearchRunner(this);
    laBelow = new QLabel(Tr(texts::actions::kVersionsSearching), this);
    laBelow->setObjectName(QStringLiteral("laBelow"));
    // The label later shows a folder path, in which a character such as < must not be read as
    // markup.
    laBelow->setTextFormat(Qt::PlainText);
    laBelow->setWordWrap(true);
    pbSearching = new QProgressBar(this);
    pbSearching->setObjectName(QStringLiteral("pbSearching"));
    // An empty range turns the bar into a busy indicator, as the search reports no progress here.
    pbSearching->setRange(0, 0);
    pbSearching->setTextVisible(false);
    pbSearching->setMaximumHeight(6);
    pbSearching->setAccessibleName(Tr(texts::actions::kVersionsSearching));
    lvVersions = new QTreeWidget(this);
    lvVersions->setObjectName(QStringLiteral("lvVersions"));
    lvVersions->setRootIsDecorated(false);
    lvVersions->setUniformRowHeights(true);
    lvVersions->setAllColumnsShowFocus(true);
    lvVersions->setSelectionMode(QAbstractItemView::SingleSelection);
    lvVersions->setHeaderLabels({Tr(texts::actions::kColumnSet), Tr(texts::actions::kColumnTime),
                                 Tr(texts::window::kColumnSize), Tr(texts::actions::kColumnStored)});
    lvVersions->headerItem()->setTextAlignment(colSize, Qt::AlignRight | Qt::AlignVCenter);
    lvVersions->setAccessibleName(windowTitle());
    lvVersions->header()->setStretchLastSection(true);
    auto* buttons = new QDialogButtonBox(this);
    btRestoreCopy = buttons->addButton(Tr(texts::actions::kRestoreCopy), QDialogButtonBox::AcceptRole);
    btRestoreCopy->setObjectName(QStringLiteral("btRestoreCopy"));
    btRestoreCopy->setEnabled(false);
    btClose = buttons->addButton(Tr(texts::actions::kClose), QDialogButtonBox::RejectRole);
    btClose->setObjectName(QStringLiteral("btClose"));
    // The button box's own accepted signal is not connected, so this button closes the dialog only
    // through the handler, after the choice has been stored.
    connect(btRestoreCopy, &QPushButton::clicked, this, &TVersionsDialog::btRestoreCopyClick);
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(lvVersions, &QTreeWidget::itemSelectionChanged, this,
            [this] { btRestoreCopy->setEnabled(!lvVersions->selectedItems().isEmpty()); });
    connect(lvVersions, &QTreeWidget::itemDoubleClicked, this, &TVersionsDialog::btRestoreCopyClick);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(laBelow);
    layout->addWidget(pbSearching);
    layout->addWidget(lvVersions, 1);
    layout->addWidget(buttons);
    resize(520, 300);
    AddAccelerators(*this);

    // Shared ownership keeps both objects alive for the callbacks after this constructor has
    // returned. The search writes base and the last callback reads it.
    auto found = std::make_shared<std::vector<TItemRecord>>();
    auto base = std::make_shared<std::string>();
    // The search works on its own copy of the path and captures no pointer to the dialog.
    const std::string path = Ss(file);
    FRunner->Start([path, base](TSearchSink& sink) { return FindCopiesOf(path, sink, *base); },
                   [found](const std::vector<TItemRecord>& batch) { found->insert(found->end(), batch.begin(), batch.end()); },
                   [this, found, base](const TSearchOutcome&) { Show(*found, Qs(*base)); });
}

TVersionsDialog::~TVersionsDialog() = default;

bool TVersionsDialog::Searching() const { return FRunner->Busy(); }

void TVersionsDialog::Show(const std::vector<TItemRecord>& items, const QString& base) {
    pbSearching->hide();
    FCopies.clear();
    for (const TItemRecord& item : items)
        if (item.State == TItemState::isRestored) FCopies.push_back(item);
    // Emptiness is judged after the filter, so a result holding only records in other states also
    // gives the text for no copies.
    laBelow->setText(FCopies.empty() ? Tr(texts::actions::kVersionsNone)
                                     : Qs(FormatText(Translate(texts::actions::kVersionsBelow), Ss(base))));
    QTreeWidgetItem* current = nullptr;
    for (size_t i = 0; i < FCopies.size(); ++i) {
        const TItemRecord& copy = FCopies[i];
        auto* row = new QTreeWidgetItem(lvVersions);
        row->setText(colSet, Qs(copy.Set));
        row->setText(colTime, TimeText(copy.Time));
        // A negative size leaves the cell empty; 0 is still shown as a size.
        row->setText(colSize, copy.StoredSize >= 0 ? Qs(FormatSize(copy.StoredSize)) : QString());
        row->setTextAlignment(colSize, Qt::AlignRight | Qt::AlignVCenter);
        row->setText(colStored, Qs(StoredForm(copy)));
        row->setToolTip(colSet, Qs(copy.Source));
        // The handler finds the record by this index, so FCopies must keep its order and length
        // while the rows exist.
        row->setData(colSet, Qt::UserRole, static_cast<int>(i));
        if (Qs(copy.Source) == FFile) current = row;
    }
    for (int c = 0; c < colStored; ++c) lvVersions->resizeColumnToContents(c);
    // The copy the user asked about is chosen to begin with.
    if (current == nullptr && lvVersions->topLevelItemCount() > 0) current = lvVersions->topLevelItem(0);
    // Making the row current also selects it, and itemSelectionChanged then enables the restore
    // button; with no copies the button stays disabled.
    if (current != nullptr) lvVersions->setCurrentItem(current);
    emit Listed();
}

void TVersionsDialog::btRestoreCopyClick() {
    const QList<QTreeWidgetItem*> selected = lvVersions->selectedItems();
    // A double click gets here without passing the button's enabled state, so the selection is
    // checked again.
    if (selected.isEmpty()) return;
    const int i = selected.front()->data(colSet, Qt::UserRole).toInt();
    FChosen = Qs(FCopies[static_cast<size_t>(i)].Source);
    accept();
}

}  // namespace qv
