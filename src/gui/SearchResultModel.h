#pragma once
// The files a search found, in the order they were found, for the list that takes the file list's
// place while a search is shown: name, the folder below the searched place, size and date. A found
// row's source path is the one mode Files takes (".../arch.zip/path/in/archive" for a member).
#include <QAbstractTableModel>
#include <QString>

#include <vector>

#include "restore/RunRecords.h"

namespace qv {

class TSearchResultModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { colName = 0, colFolder, colSize, colDate, colCount };

    explicit TSearchResultModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Empties the list for a search below `root`.
    void Clear(const QString& root);
    // Appends the found files of a batch; places that could not be searched are counted.
    void Add(const std::vector<TItemRecord>& items);
    QString SourcePathOf(int row) const;
    const TItemRecord& Item(int row) const { return FItems[static_cast<size_t>(row)]; }
    unsigned Failed() const { return FFailed; }

private:
    struct TShown {
        QString Name;
        QString Folder;
    };
    QString FRoot;
    std::vector<TItemRecord> FItems;
    std::vector<TShown> FShown;
    unsigned FFailed = 0;
};

}  // namespace qv
