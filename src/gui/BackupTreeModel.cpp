/*
 * Serves a lazily loaded folder tree to Qt's views. Each node goes from Unloaded through Loading
 * to Loaded: a view's fetchMore, Refresh or a running reveal calls Load, and the listing's result
 * comes back to Loaded, which inserts the child folders. Model indexes carry raw node pointers,
 * and a table of tickets tells whether a result still belongs to a living node. RevealPath keeps
 * the components it has to walk, and every finished listing resumes that walk until the folder is
 * found or a component is missing.
 */
#include "gui/BackupTreeModel.h"

#include "gui/Glyphs.h"
#include "gui/ListingService.h"
#include "gui/QtText.h"

namespace qv {

namespace {

constexpr QChar kDelim = u'/';

// Loading is a state of its own so that a folder already being listed is not requested a second
// time.
enum class TLoad { Unloaded, Loading, Loaded };

}  // namespace

// Nodes are owned by their parent and allocated one by one, so their addresses, which the model
// indexes hold, survive growth of the parent's vector. Row can be stored because children are only
// appended or removed all together.
struct TBackupTreeModel::TNode {
    TNode* Parent = nullptr;
    int Row = 0;
    QString Name;
    TBackupPlace Place;
    TBrowseKind Kind = TBrowseKind::bkFolder;
    TLoad State = TLoad::Unloaded;
    QString Error;
    std::vector<std::unique_ptr<TNode>> Children;
};

TBackupTreeModel::TBackupTreeModel(TListingService& lister, QObject* parent, const QString& top)
    : TBackupTreeModel(lister, QStringList{top}, TBackupPlace{}, parent) {}

TBackupTreeModel::TBackupTreeModel(TListingService& lister, const QStringList& tops, const TBackupPlace& style,
                                   QObject* parent)
    : QAbstractItemModel(parent), FLister(lister), FRoot(std::make_unique<TNode>()), FTops(tops) {
    FFolderIcon = GlyphIcon(TGlyph::Folder);
    FArchiveIcon = GlyphIcon(TGlyph::Archive);
    // The root is never listed: its children are the top folders made here, and Loaded keeps
    // canFetchMore from asking for more.
    FRoot->State = TLoad::Loaded;
    for (const QString& top : FTops) {
        auto node = std::make_unique<TNode>();
        node->Parent = FRoot.get();
        node->Row = static_cast<int>(FRoot->Children.size());
        node->Name = top;
        // Copies the listing style first and then sets the path; the nodes below inherit the style
        // through PlaceOf.
        node->Place = style;
        node->Place.Path = Ss(top);
        FRoot->Children.push_back(std::move(node));
    }
}

// Defined here because TNode is incomplete in the header, and destroying the unique_ptr needs the
// whole type.
TBackupTreeModel::~TBackupTreeModel() = default;

TBackupTreeModel::TNode* TBackupTreeModel::NodeOf(const QModelIndex& index) const {
    // An invalid index stands for the invisible root, which lets the other methods treat the top
    // level like any folder.
    return index.isValid() ? static_cast<TNode*>(index.internalPointer()) : FRoot.get();
}

QModelIndex TBackupTreeModel::IndexOfNode(const TNode* node) const {
    // The root must map back to an invalid index, as Qt expects for the parent of a top-level
    // item.
    if (node == nullptr || node == FRoot.get()) return {};
    return createIndex(node->Row, 0, const_cast<TNode*>(node));
}

QModelIndex TBackupTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    const TNode* p = NodeOf(parent);
    if (static_cast<size_t>(row) >= p->Children.size()) return {};
    return createIndex(row, 0, p->Children[static_cast<size_t>(row)].get());
}

QModelIndex TBackupTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    return IndexOfNode(NodeOf(child)->Parent);
}

int TBackupTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) return 0;
    return static_cast<int>(NodeOf(parent)->Children.size());
}

int TBackupTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TBackupTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const TNode* n = NodeOf(index);
    switch (role) {
        case Qt::DisplayRole:
            return n->Name;
        case Qt::DecorationRole:
            return n->Kind == TBrowseKind::bkArchive ? FArchiveIcon : FFolderIcon;
        case Qt::ToolTipRole:
            return n->Error.isEmpty() ? Qs(n->Place.Path) : Qs(n->Place.Path) + QLatin1Char('\n') + n->Error;
        case PathRole:
            return Qs(n->Place.Path);
        case KindRole:
            return static_cast<int>(n->Kind);
        default:
            return {};
    }
}

Qt::ItemFlags TBackupTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

bool TBackupTreeModel::hasChildren(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) return false;
    const TNode* n = NodeOf(parent);
    // A folder not yet listed claims to have children, so that the view draws an expander to open
    // it with; once listed, the real count answers.
    return n->State != TLoad::Loaded || !n->Children.empty();
}

bool TBackupTreeModel::canFetchMore(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) return false;
    return NodeOf(parent)->State == TLoad::Unloaded;
}

void TBackupTreeModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() && parent.column() != 0) return;
    TNode* n = NodeOf(parent);
    if (n->State == TLoad::Unloaded) Load(n);
}

void TBackupTreeModel::SetPending(int delta) {
    const bool was = FPending > 0;
    FPending += delta;
    if (was != (FPending > 0)) emit BusyChanged(FPending > 0);
}

void TBackupTreeModel::Load(TNode* node) {
    node->State = TLoad::Loading;
    // The node's address alone would not identify the request, since a new node may later get the
    // address of a deleted one. The number is never reused.
    const quint64 ticket = FNextTicket++;
    FLoading[node] = ticket;
    SetPending(+1);
    FLister.List(node->Place, this, [this, node, ticket](TBackupListing listing) {
        // A node that went (a refresh of a folder above it) has no ticket any more.
        const auto it = FLoading.find(node);
        // Counted down for dropped results too, as each of them was counted up when it was
        // requested.
        SetPending(-1);
        if (it == FLoading.end() || it->second != ticket) return;
        FLoading.erase(it);
        Loaded(node, std::move(listing));
    });
}

void TBackupTreeModel::Loaded(TNode* node, TBackupListing listing) {
    // Set before rows are inserted, so a view that asks during the insertion finds nothing left to
    // fetch.
    node->State = TLoad::Loaded;
    node->Error = listing.Ok ? QString() : Qs(listing.Error);
    const QModelIndex at = IndexOfNode(node);
    if (!listing.Folders.empty()) {
        // Qt wants the first and last new row, both inclusive, before the children exist: three
        // folders are announced as 0 to 2. An empty list would give -1, hence the check above.
        beginInsertRows(at, 0, static_cast<int>(listing.Folders.size()) - 1);
        node->Children.reserve(listing.Folders.size());
        for (TBackupEntry& e : listing.Folders) {
            auto child = std::make_unique<TNode>();
            child->Parent = node;
            child->Row = static_cast<int>(node->Children.size());
            child->Name = Qs(e.Name);
            child->Kind = e.Kind;
            // Qualified because the member PlaceOf, which takes an index, would hide the free
            // function.
            child->Place = qv::PlaceOf(node->Place, e);
            node->Children.push_back(std::move(child));
        }
        endInsertRows();
    } else if (at.isValid()) {
        // No children after all: the view drops the expander.
        emit dataChanged(at, at);
    }
    if (!listing.Ok) emit ListingFailed(node->Error);
    // Runs after any listing, not just one on the way to the sought path; the walk then simply
    // stops again at the folder still loading.
    ContinueReveal();
}

// Drops the tickets of a whole subtree and must run before its nodes are destroyed, because it
// walks through them.
void TBackupTreeModel::Forget(TNode* node) {
    if (FLoading.erase(node) > 0) {
        // Its listing still runs; its result will find no ticket.
    }
    for (auto& c : node->Children) Forget(c.get());
}

void TBackupTreeModel::Refresh(const QModelIndex& index) {
    TNode* n = NodeOf(index);
    // Leaving a loading node alone means that a node has at most one listing under way.
    if (n == FRoot.get() || n->State == TLoad::Loading) return;
    if (!n->Children.empty()) {
        beginRemoveRows(index, 0, static_cast<int>(n->Children.size()) - 1);
        for (auto& c : n->Children) Forget(c.get());
        n->Children.clear();
        endRemoveRows();
    }
    Load(n);
}

TBackupPlace TBackupTreeModel::PlaceOf(const QModelIndex& index) const {
    return index.isValid() ? NodeOf(index)->Place : TBackupPlace{};
}

QString TBackupTreeModel::PathOf(const QModelIndex& index) const {
    return index.isValid() ? Qs(NodeOf(index)->Place.Path) : QString();
}

QString TBackupTreeModel::SourcePathOf(const QModelIndex& index) const {
    if (!index.isValid()) return {};
    const TNode* n = NodeOf(index);
    QString p = Qs(n->Place.Path);
    // The archive itself, of kind bkArchive, keeps its plain path; only folders inside it get the
    // delimiter.
    if (n->Kind == TBrowseKind::bkZipFolder && !p.endsWith(kDelim)) p += kDelim;
    return p;
}

TBrowseKind TBackupTreeModel::KindOf(const QModelIndex& index) const {
    return index.isValid() ? NodeOf(index)->Kind : TBrowseKind::bkFolder;
}

namespace {

// Skipping empty parts makes "/b//c/" equal to "/b/c" and gives "/" no components at all.
QStringList PathParts(const QString& path) { return path.split(kDelim, Qt::SkipEmptyParts); }

}  // namespace

int TBackupTreeModel::PartsBelowTop(const QString& path, QStringList& parts) const {
    const QStringList all = PathParts(path);
    int found = -1;
    // Begins below zero so that the top "/" with its 0 components can still match.
    qsizetype depth = -1;
    if (!path.startsWith(kDelim)) return -1;
    for (qsizetype t = 0; t < FTops.size(); ++t) {
        const QStringList top = PathParts(FTops[t]);
        // Only a deeper top replaces the one found. With tops "/" and "/home", the path "/home/u"
        // matches first at depth 0 and then at depth 1, leaving the part "u".
        if (all.size() < top.size() || top.size() <= depth) continue;
        bool below = true;
        // Compares whole components, so "/home2" does not count as lying below "/home".
        for (qsizetype i = 0; below && i < top.size(); ++i) below = all[i] == top[i];
        if (below) {
            found = static_cast<int>(t);
            depth = top.size();
        }
    }
    if (found >= 0) parts = all.mid(depth);
    return found;
}

// Only searches what is there and starts no listing, so an invalid result may also mean that a
// folder on the way has not been opened yet.
QModelIndex TBackupTreeModel::IndexOf(const QString& path) const {
    QStringList parts;
    const int top = PartsBelowTop(path, parts);
    if (top < 0) return {};
    const TNode* n = FRoot->Children[static_cast<size_t>(top)].get();
    for (const QString& part : parts) {
        const TNode* next = nullptr;
        for (const auto& c : n->Children) {
            if (c->Name == part) {
                next = c.get();
                break;
            }
        }
        if (next == nullptr) return {};
        n = next;
    }
    return IndexOfNode(n);
}

void TBackupTreeModel::RevealPath(const QString& path) {
    FRevealPath = path;
    const int top = PartsBelowTop(path, FReveal);
    if (top < 0) {
        // On failure the parts are left untouched, so those of an earlier reveal could still be in
        // the list and would go on being walked.
        FReveal.clear();
        emit RevealFailed(path);
        return;
    }
    // A top node is named by its full path, such as "/home/u", so that text goes in as one
    // component to match among the root's children.
    FReveal.prepend(FTops[top]);
    ContinueReveal();
}

void TBackupTreeModel::ContinueReveal() {
    // Walks from the top as far as the listed folders reach; waits for the next listing there.
    if (FReveal.isEmpty()) return;
    TNode* n = FRoot.get();
    for (qsizetype i = 0; i < FReveal.size(); ++i) {
        // For "/b/x" below "/" the walk stops at "/", then at "b", each time resumed by Loaded.
        // The last folder, "x", is reported without being listed itself.
        if (n->State != TLoad::Loaded) {
            if (n->State == TLoad::Unloaded) Load(n);
            return;
        }
        TNode* next = nullptr;
        for (auto& c : n->Children) {
            if (c->Name == FReveal[i]) {
                next = c.get();
                break;
            }
        }
        if (next == nullptr) {
            // Copied, and the list cleared before the signal, so that a slot may call RevealPath
            // at once without changing the reported path or losing its new request.
            const QString path = FRevealPath;
            FReveal.clear();
            emit RevealFailed(path);
            return;
        }
        n = next;
    }
    FReveal.clear();
    emit PathRevealed(IndexOfNode(n));
}

}  // namespace qv
