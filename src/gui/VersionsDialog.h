#pragma once
// The copies of one backup file across the backup sets (set, time, size, stored form), found off
// the window thread when the dialog opens, and a button that chooses one copy to restore. The
// dialog only chooses: the window restores the copy in mode Files. Runs on the window thread.
#include <QDialog>
#include <QString>

#include <vector>

#include "restore/RunRecords.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace qv {

class TSearchRunner;

class TVersionsDialog final : public QDialog {
    Q_OBJECT
public:
    enum TColumn { colSet = 0, colTime, colSize, colStored, colCount };

    // Starts looking for the copies of `file` (a backup file on disk).
    explicit TVersionsDialog(const QString& file, QWidget* parent = nullptr);
    ~TVersionsDialog() override;

    // The copy chosen with "Restore this copy" (its source path); empty when none was.
    const QString& ChosenSource() const { return FChosen; }
    // The copies are all there.
    bool Searching() const;
    void btRestoreCopyClick();

signals:
    // The copies are all there (also when there are none).
    void Listed();

private:
    void Show(const std::vector<TItemRecord>& items, const QString& base);

    QString FFile;
    QString FChosen;
    std::vector<TItemRecord> FCopies;
    TSearchRunner* FRunner;
    QLabel* laBelow;
    QProgressBar* pbSearching;
    QTreeWidget* lvVersions;
    QPushButton* btRestoreCopy;
    QPushButton* btClose;
};

}  // namespace qv
