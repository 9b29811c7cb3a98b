#pragma once
// The backup as a tree of folders: the file system from its root, in which a zip archive is a
// folder whose members' folders can be opened too. A folder's children are listed off the window
// thread when it is first opened (canFetchMore/fetchMore); until they arrive it has none.
#include <QAbstractItemModel>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <memory>
#include <unordered_map>
#include <vector>

#include "gui/BackupListing.h"

namespace qv {

class TListingService;

class TBackupTreeModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    enum TRole { PathRole = Qt::UserRole + 1, KindRole };

    // `top` is the one top-level folder (the file system's root unless a test wants a smaller world).
    explicit TBackupTreeModel(TListingService& lister, QObject* parent = nullptr,
                              const QString& top = QStringLiteral("/"));
    // Several top-level folders (none: an empty tree), each listed as `style` says (ZipAsFolder, Hidden).
    TBackupTreeModel(TListingService& lister, const QStringList& tops, const TBackupPlace& style, QObject* parent);
    ~TBackupTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The place a folder stands for (its path, and the archive and folder inside it).
    TBackupPlace PlaceOf(const QModelIndex& index) const;
    // The path as the user sees it ("/b/arch.zip/sub" inside an archive).
    QString PathOf(const QModelIndex& index) const;
    // The path the restore takes for the folder: inside an archive with a trailing delimiter, so
    // that "sub/" is the folder and not every name that begins with "sub".
    QString SourcePathOf(const QModelIndex& index) const;
    TBrowseKind KindOf(const QModelIndex& index) const;
    // The folder at `path` among those already listed (invalid when not there yet).
    QModelIndex IndexOf(const QString& path) const;

    // Lists the folders on the way to `path` and then emits PathRevealed with its index, or
    // RevealFailed when a part of it does not exist. A later call replaces an earlier one.
    void RevealPath(const QString& path);
    // Lists the folder again (its old children go).
    void Refresh(const QModelIndex& index);
    bool Busy() const { return FPending > 0; }

signals:
    void BusyChanged(bool busy);
    void PathRevealed(const QModelIndex& index);
    void RevealFailed(const QString& path);
    // A folder or archive that could not be listed: a text for the user.
    void ListingFailed(const QString& message);

private:
    struct TNode;
    TNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOfNode(const TNode* node) const;
    void Load(TNode* node);
    void Loaded(TNode* node, TBackupListing listing);
    void ContinueReveal();
    // The top folder `path` lies in (the deepest one) and the components of `path` below it; -1 when
    // it lies below none.
    int PartsBelowTop(const QString& path, QStringList& parts) const;
    void Forget(TNode* node);
    void SetPending(int delta);

    TListingService& FLister;
    std::unique_ptr<TNode> FRoot;  // invisible; its one child is the top folder
    QStringList FTops;
    std::unordered_map<const TNode*, quint64> FLoading;  // node -> its listing's ticket
    quint64 FNextTicket = 1;
    int FPending = 0;
    QStringList FReveal;           // components still to walk
    QString FRevealPath;
    QIcon FFolderIcon;
    QIcon FArchiveIcon;
};

}  // namespace qv
