// The main window's search field above the file list: a name or wildcard and, if wanted, a range of
// days; the files found below the tree's folder (inside zip archives too) stream into a list that
// takes the file list's place, and can be chosen and restored in mode Files like the folder's files.
#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/TextFormat.h"
#include "core/Translate.h"
#include "gui/ActionTexts.h"
#include "gui/BackupFileModel.h"
#include "gui/BackupTreeModel.h"
#include "gui/Glyphs.h"
#include "gui/MainForm.h"
#include "gui/QtText.h"
#include "gui/SearchResultModel.h"
#include "gui/SearchRunner.h"
#include "restore/RestoreTexts.h"

namespace qv {

namespace {

QString Tr(const char* msgid) { return Qs(Translate(msgid)); }

// Local midnight at the start of `day`, in Unix seconds: the days are the ones the lists show.
int64_t DayStart(const QDate& day) { return QDateTime(day, QTime(0, 0)).toSecsSinceEpoch(); }

}  // namespace

// Creates the controls and lays out the page, without connecting signals; ConnectSearch does that
// and needs everything made here. ShellListView must exist before the call, because its column
// widths are copied and it is placed into the page's layout.
void TMainForm::BuildSearch(QWidget* page) {
    laSearch = new QLabel(Tr(texts::actions::kSearchLabel), page);
    laSearch->setObjectName(QStringLiteral("laSearch"));
    edSearch = new QLineEdit(page);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setPlaceholderText(Tr(texts::actions::kSearchHint));
    edSearch->setClearButtonEnabled(true);
    edSearch->addAction(GlyphIcon(TGlyph::Search), QLineEdit::LeadingPosition);
    // Key presses in the field pass through eventFilter first, which is how Esc gets its meaning
    // there.
    edSearch->installEventFilter(this);
    laSearch->setBuddy(edSearch);
    cbSearchDates = new QCheckBox(Tr(texts::actions::kSearchDates), page);
    cbSearchDates->setObjectName(QStringLiteral("cbSearchDates"));
    // The range offered at first is the last month up to today. It has no effect until the box is
    // ticked.
    const QDate today = QDate::currentDate();
    dtpSearchFrom = new QDateEdit(today.addMonths(-1), page);
    dtpSearchFrom->setObjectName(QStringLiteral("dtpSearchFrom"));
    dtpSearchFrom->setCalendarPopup(true);
    dtpSearchFrom->setEnabled(false);
    dtpSearchFrom->setAccessibleName(Tr(texts::actions::kSearchDates));
    laSearchAnd = new QLabel(Tr(texts::actions::kSearchAnd), page);
    laSearchAnd->setObjectName(QStringLiteral("laSearchAnd"));
    dtpSearchTo = new QDateEdit(today, page);
    dtpSearchTo->setObjectName(QStringLiteral("dtpSearchTo"));
    dtpSearchTo->setCalendarPopup(true);
    dtpSearchTo->setEnabled(false);
    dtpSearchTo->setAccessibleName(Tr(texts::actions::kSearchAnd));

    FSearchModel = new TSearchResultModel(this);
    FSearchRunner = new TSearchRunner(this);
    lvSearchResults = new QTreeView(page);
    lvSearchResults->setObjectName(QStringLiteral("lvSearchResults"));
    lvSearchResults->setModel(FSearchModel);
    lvSearchResults->setRootIsDecorated(false);
    lvSearchResults->setItemsExpandable(false);
    // Lets the view take one row's height for all instead of measuring each row, which matters
    // when a search finds very many files.
    lvSearchResults->setUniformRowHeights(true);
    lvSearchResults->setAllColumnsShowFocus(true);
    lvSearchResults->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvSearchResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvSearchResults->setAccessibleName(Tr(texts::actions::kSearchResults));
    // The name column takes the spare width, so the last column must not stretch as well.
    lvSearchResults->header()->setStretchLastSection(false);
    lvSearchResults->header()->setSectionResizeMode(TSearchResultModel::colName, QHeaderView::Stretch);
    lvSearchResults->header()->setSectionResizeMode(TSearchResultModel::colFolder, QHeaderView::Interactive);
    lvSearchResults->header()->resizeSection(TSearchResultModel::colFolder, 120);
    // Size and date as wide as in the file list.
    lvSearchResults->header()->resizeSection(TSearchResultModel::colSize,
                                             ShellListView->header()->sectionSize(TBackupFileModel::colSize));
    lvSearchResults->header()->resizeSection(TSearchResultModel::colDate,
                                             ShellListView->header()->sectionSize(TBackupFileModel::colDate));
    lvSearchResults->hide();
    laSearchStatus = new QLabel(page);
    laSearchStatus->setObjectName(QStringLiteral("laSearchStatus"));
    // The status shows a folder's path, which must appear as it is and not be read as markup.
    laSearchStatus->setTextFormat(Qt::PlainText);
    laSearchStatus->hide();

    // "Versions…" in the context menu of both lists.
    itmVersions = new QAction(Tr(texts::actions::kVersions), this);
    itmVersions->setObjectName(QStringLiteral("itmVersions"));
    // Both lists share the one action. itmVersionsClick asks FileList() which of them is shown and
    // takes the current row from there.
    for (QTreeView* list : {ShellListView, lvSearchResults}) {
        list->setContextMenuPolicy(Qt::ActionsContextMenu);
        list->addAction(itmVersions);
    }

    FSearchDelay = new QTimer(this);
    // Each start() sets the 300 ms going again, so a search begins only when no change has come
    // for that long.
    FSearchDelay->setSingleShot(true);
    FSearchDelay->setInterval(300);

    // The days take a row of their own only while they are ticked: the file list keeps its room.
    auto* row = new QHBoxLayout;
    row->addWidget(laSearch);
    row->addWidget(edSearch, 1);
    row->addWidget(cbSearchDates);
    pnSearchDates = new QWidget(page);
    pnSearchDates->setObjectName(QStringLiteral("pnSearchDates"));
    auto* dates = new QHBoxLayout(pnSearchDates);
    dates->setContentsMargins(0, 0, 0, 0);
    dates->addStretch();
    dates->addWidget(dtpSearchFrom);
    dates->addWidget(laSearchAnd);
    dates->addWidget(dtpSearchTo);
    pnSearchDates->hide();
    auto* files = new QVBoxLayout(page);
    files->setContentsMargins(0, 0, 0, 0);
    files->setSpacing(3);
    files->addLayout(row);
    files->addWidget(pnSearchDates);
    // Both lists get the same stretch. A hidden widget takes no room in the layout, so the one
    // that is shown fills the whole space.
    files->addWidget(ShellListView, 1);
    files->addWidget(lvSearchResults, 1);
    files->addWidget(laSearchStatus);
}

// Every way to change the query ends in StartSearch, either directly or through the delay timer.
// BuildSearch must have run before.
void TMainForm::ConnectSearch() {
    connect(itmVersions, &QAction::triggered, this, &TMainForm::itmVersionsClick);
    connect(FSearchDelay, &QTimer::timeout, this, &TMainForm::StartSearch);
    // Typing starts the search when it pauses; Enter at once; an emptied field ends it.
    connect(edSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
        // A field with only blanks counts as empty. While the days are ticked an empty name is
        // still a search by date, so that case waits for the pause in typing like any other.
        if (text.trimmed().isEmpty() && !cbSearchDates->isChecked()) StartSearch();
        else FSearchDelay->start();
    });
    connect(edSearch, &QLineEdit::returnPressed, this, &TMainForm::StartSearch);
    // Ticking the box searches at once, even without a name. Unticking it with no name brings the
    // file list back.
    connect(cbSearchDates, &QCheckBox::toggled, this, [this](bool on) {
        dtpSearchFrom->setEnabled(on);
        dtpSearchTo->setEnabled(on);
        pnSearchDates->setVisible(on);
        StartSearch();
    });
    for (QDateEdit* d : {dtpSearchFrom, dtpSearchTo})
        connect(d, &QDateEdit::dateChanged, this, [this] {
            // While the box is unticked the days are no part of the query, so a change to them
            // must not start a search.
            if (cbSearchDates->isChecked()) FSearchDelay->start();
        });
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // Esc in the search field stops the search; when none runs, it empties the field.
    if (watched == edSearch && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // A search still waiting in the delay timer counts as running: the first Esc drops it and
        // keeps the text. Clearing the field fires textChanged, which in turn updates the lists.
        if (Searching() || FSearchDelay->isActive()) StopSearch();
        else edSearch->clear();
        // The key ends here, so Esc does not also reach the field or the window.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Asks whether the list is shown within tsFiles, not whether it is on the screen, so the answer
// stays the same while another page is in front. The null test covers calls made before
// BuildSearch.
bool TMainForm::SearchShown() const { return lvSearchResults != nullptr && lvSearchResults->isVisibleTo(tsFiles); }

bool TMainForm::Searching() const { return FSearchRunner != nullptr && FSearchRunner->Busy(); }

// FileList and SourcePathOfRow both decide by SearchShown, so a row number from one fits the model
// used by the other. Don't keep a row across a new search, which may switch the lists.
QTreeView* TMainForm::FileList() const { return SearchShown() ? lvSearchResults : ShellListView; }

QString TMainForm::SourcePathOfRow(int row) const {
    return SearchShown() ? FSearchModel->SourcePathOf(row) : FFileModel->SourcePathOf(row);
}

// Reads the whole query from the controls each time, ends the previous search and decides which
// list is shown. With neither a name nor days it only brings back the file list.
void TMainForm::StartSearch() {
    // Enter or the check box can get here while the delay still runs; without the stop the same
    // search would start a second time when it fires.
    FSearchDelay->stop();
    FSearchRunner->Cancel();
    TSearchQuery query;
    query.NameMask = Ss(edSearch->text().trimmed());
    if (cbSearchDates->isChecked()) {
        QDate from = dtpSearchFrom->date();
        QDate to = dtpSearchTo->date();
        // Days given in reverse are taken as the same range: from 10 March to 3 March is searched
        // as 3 to 10 March.
        if (to < from) std::swap(from, to);
        query.Times.HasFrom = true;
        query.Times.From = DayStart(from);
        // Up to the end of the last day.
        query.Times.HasTo = true;
        // Midnight after the last day, found by the calendar and not by adding 86400 seconds, as a
        // day with a clock change has 23 or 25 hours. For 3 to 10 March this is the start of 11
        // March.
        query.Times.To = DayStart(to.addDays(1));
    }
    const bool show = !query.NameMask.empty() || !query.Times.Open();
    const QString root = FTreeModel->SourcePathOf(ShellTreeView->currentIndex());
    ShellListView->setVisible(!show);
    lvSearchResults->setVisible(show);
    laSearchStatus->setVisible(show);
    // Emptied even when the results get hidden, so old rows do not come back with the next search.
    FSearchModel->Clear(root);
    if (!show) return;
    // With no folder behind the tree's current entry there is nowhere to search: the result list
    // is shown empty and without a status text.
    if (root.isEmpty()) {
        laSearchStatus->setText(QString());
        return;
    }
    laSearchStatus->setText(Qs(FormatText(Translate(texts::actions::kSearching), Ss(root))));
    const std::string source = Ss(root);
    // The search function holds its own copies of the folder and the query, so it does not depend
    // on the locals here or on later changes to the controls. Batches go into the model as they
    // come, and the outcome sets the status line.
    FSearchRunner->Start([source, query](TSearchSink& sink) { return SearchBackup(source, query, sink); },
                         [this](const std::vector<TItemRecord>& batch) { FSearchModel->Add(batch); },
                         [this](const TSearchOutcome& outcome) { SearchDone(outcome.Found, outcome.Stopped); });
}

// What was found so far stays in the list. If only the delay was pending, no search has begun and
// the status text is left alone.
void TMainForm::StopSearch() {
    FSearchDelay->stop();
    if (!Searching()) return;
    FSearchRunner->Cancel();
    // The status is written here without waiting for an outcome from the runner, so the count is
    // the number of rows already in the model.
    SearchDone(static_cast<unsigned>(FSearchModel->rowCount()), true);
}

void TMainForm::SearchDone(unsigned found, bool stopped) {
    std::string text = FormatText(Translate(stopped ? texts::actions::kSearchStopped : texts::actions::kSearchFound), found);
    // The note on what could not be read is added only when there is something to report, to a
    // stopped search as well as to a finished one.
    if (FSearchModel->Failed() > 0)
        text += Translate(texts::kJoin) + FormatText(Translate(texts::actions::kSearchNotRead), FSearchModel->Failed());
    laSearchStatus->setText(Qs(text));
}

}  // namespace qv
