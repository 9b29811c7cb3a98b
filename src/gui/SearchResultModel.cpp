/*
 * Feeds a table view with found files that arrive in batches. Clear sets the searched place and
 * empties the model; each Add then appends rows. FItems keeps the records and FShown the name and
 * folder cut from their paths, one entry per row in the same order, so the two must grow and empty
 * together.
 */
#include "gui/SearchResultModel.h"

#include <QDateTime>
#include <QLocale>

#include "core/DisplayText.h"
#include "core/Translate.h"
#include "gui/ActionTexts.h"
#include "gui/QtText.h"
#include "gui/WindowExtraTexts.h"

namespace qv {

TSearchResultModel::TSearchResultModel(QObject* parent) : QAbstractTableModel(parent) {}

int TSearchResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FItems.size());
}

int TSearchResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : colCount; }

QVariant TSearchResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const size_t row = static_cast<size_t>(index.row());
    const TItemRecord& item = FItems[row];
    if (role == Qt::ToolTipRole) return Qs(item.Source);
    if (role == Qt::TextAlignmentRole && index.column() == colSize)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case colName: return FShown[row].Name;
        case colFolder: return FShown[row].Folder;
        // A negative size leaves the cell empty, while 0 is shown as a size; for the date below, 0
        // also counts as none.
        case colSize: return item.StoredSize >= 0 ? Qs(FormatSize(item.StoredSize)) : QString();
        case colDate:
            return item.Time > 0 ? QLocale().toString(QDateTime::fromSecsSinceEpoch(item.Time), QLocale::ShortFormat)
                                 : QString();
        default: return {};
    }
}

QVariant TSearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::TextAlignmentRole && section == colSize)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (section) {
        case colName: return Qs(Translate(texts::window::kColumnName));
        case colFolder: return Qs(Translate(texts::actions::kColumnFolder));
        case colSize: return Qs(Translate(texts::window::kColumnSize));
        case colDate: return Qs(Translate(texts::window::kColumnDate));
        default: return {};
    }
}

void TSearchResultModel::Clear(const QString& root) {
    beginResetModel();
    FRoot = root;
    // The slash makes the prefix test in Add stop at a folder boundary: with root "/data" the path
    // "/database/x" is not cut. An empty root stays empty and cuts nothing.
    if (!FRoot.isEmpty() && !FRoot.endsWith(QLatin1Char('/'))) FRoot += QLatin1Char('/');
    FItems.clear();
    FShown.clear();
    FFailed = 0;
    endResetModel();
}

void TSearchResultModel::Add(const std::vector<TItemRecord>& items) {
    std::vector<const TItemRecord*> found;
    // Sorted out before inserting, because beginInsertRows needs the final range: with 5 rows
    // present and 3 found it is 5 to 7, both included. With none found the range would be invalid,
    // hence the early return.
    for (const TItemRecord& item : items) {
        if (item.State == TItemState::isRestored) found.push_back(&item);
        else ++FFailed;
    }
    if (found.empty()) return;
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(found.size()) - 1);
    for (const TItemRecord* item : found) {
        FItems.push_back(*item);
        QString path = Qs(item->Source);
        // Where it lies below the searched place ("" for the place itself).
        if (path.startsWith(FRoot)) path = path.mid(FRoot.size());
        // With root "/data/", "/data/a/b.txt" becomes name "b.txt" and folder "a"; "/data/c.txt"
        // has no slash left and gets an empty folder.
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        FShown.push_back({slash < 0 ? path : path.mid(slash + 1), slash < 0 ? QString() : path.left(slash)});
    }
    endInsertRows();
}

QString TSearchResultModel::SourcePathOf(int row) const {
    if (row < 0 || row >= rowCount()) return {};
    return Qs(FItems[static_cast<size_t>(row)].Source);
}

}  // namespace qv
