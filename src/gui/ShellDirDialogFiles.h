#pragma once
// The picker's file list over the listing model, with names that the user can edit: an edited name
// renames the file inside its folder (never moves it elsewhere, never replaces another entry).
#include <QIdentityProxyModel>

namespace qv {

class TBackupFileModel;

class TEditableFileNames final : public QIdentityProxyModel {
    Q_OBJECT
public:
    TEditableFileNames(TBackupFileModel& files, QObject* parent);

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Renames the file of the row; false (and RenameFailed) when the name is no plain name of an
    // entry, another entry has it, or the system refuses.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void RenameFailed(const QString& from, const QString& to);

private:
    TBackupFileModel& FFiles;
};

}  // namespace qv
