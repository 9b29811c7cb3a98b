/*
 * Lays an identity proxy over the file listing that makes the name column editable and turns an
 * accepted edit into a rename on disk. The view asks flags() whether a cell can be edited and
 * hands the new text to setData(); the proxy stores no names itself, so after a rename the listing
 * is refreshed.
 */
#include "gui/ShellDirDialogFiles.h"

#include <QFile>
#include <QFileInfo>

#include "gui/BackupFileModel.h"

namespace qv {

TEditableFileNames::TEditableFileNames(TBackupFileModel& files, QObject* parent)
    : QIdentityProxyModel(parent), FFiles(files) {
    setSourceModel(&files);
}

Qt::ItemFlags TEditableFileNames::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QIdentityProxyModel::flags(index);
    if (index.isValid() && index.column() == TBackupFileModel::colName) f |= Qt::ItemIsEditable;
    return f;
}

bool TEditableFileNames::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() != TBackupFileModel::colName) return false;
    const QString from = FFiles.SourcePathOf(mapToSource(index).row());
    const QString name = value.toString();
    const QFileInfo old(from);
    // An unchanged name ends here without RenameFailed, so closing the editor untouched raises no
    // error.
    if (name == old.fileName()) return false;
    // From "/data/a.txt" and the name "b.txt" this makes "/data/b.txt".
    const QString to = old.path() + QLatin1Char('/') + name;
    // A plain name in the same folder: no delimiter, no "." or "..", nothing the system cuts off.
    const bool plain = !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0')) &&
                       name != QLatin1String(".") && name != QLatin1String("..");
    // QFile::rename never replaces an existing entry.
    if (!plain || !QFile::rename(from, to)) {
        emit RenameFailed(from, to);
        return false;
    }
    FFiles.Refresh();
    return true;
}

}  // namespace qv
