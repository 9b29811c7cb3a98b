#pragma once
// The files of one backup folder or of a folder inside a zip archive, with size, type and date,
// for the list beside the tree. The folder is listed off the window thread; the list is empty
// until its files arrive. Sorted by name unless the user sorts by another column.
#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QString>

#include <vector>

#include "gui/BackupListing.h"

namespace qv {

class TListingService;

class TBackupFileModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { colName = 0, colSize, colType, colDate, colCount };
    enum TRole { PathRole = Qt::UserRole + 1 };

    explicit TBackupFileModel(TListingService& lister, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Shows the files of `place` (an empty path: none).
    void SetPlace(const TBackupPlace& place);
    const TBackupPlace& Place() const { return FPlace; }
    // Lists the folder again.
    void Refresh();
    // The path the restore takes for a row: the file, or archive + "/" + member name.
    QString SourcePathOf(int row) const;
    bool Busy() const { return FPending > 0; }

    // The type text of a file name: what the name says it holds, and how the backup stored it
    // (".gz", ".gze", ".enc", or an encrypted member).
    static QString TypeText(const QString& name, bool encryptedMember);

signals:
    void BusyChanged(bool busy);
    // The files of the place have arrived (also when there are none).
    void Listed();
    void ListingFailed(const QString& message);

private:
    struct TRow {
        QString Name;
        QString Path;
        qint64 Size = 0;
        qint64 Time = 0;
        int NameRank = 0;  // position by name
        int Slot = 0;      // position before a sort
        bool Encrypted = false;
        bool Member = false;
    };
    const QString& TypeOf(const TRow& row) const;
    void Arrange();
    void SetPending(int delta);

    TListingService& FLister;
    TBackupPlace FPlace;
    std::vector<TRow> FRows;
    quint64 FTicket = 0;
    int FPending = 0;
    int FSortColumn = colName;
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
    mutable QHash<QString, QString> FTypes;  // by lower-case name ending
    QIcon FFileIcon;
};

}  // namespace qv
