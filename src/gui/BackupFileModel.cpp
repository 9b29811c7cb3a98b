/*
 * Keeps the files of one place as table rows and hands their texts to a view by column and role.
 * SetPlace empties the table at once, asks the listing service for the place and fills the rows
 * when the result comes back; Refresh goes the same way. A ticket counter drops results that a
 * later request has overtaken, and a pending counter drives BusyChanged. The chosen sort column
 * and order outlive a change of place, since both a new listing and a call to sort end in Arrange.
 */
#include "gui/BackupFileModel.h"

#include <QDateTime>
#include <QLocale>
#include <QMimeDatabase>

#include <algorithm>

#include "core/DisplayText.h"
#include "core/Translate.h"
#include "gui/WindowExtraTexts.h"
#include "gui/Glyphs.h"
#include "gui/ListingService.h"
#include "gui/QtText.h"

namespace qv {

TBackupFileModel::TBackupFileModel(TListingService& lister, QObject* parent)
    : QAbstractTableModel(parent), FLister(lister), FFileIcon(GlyphIcon(TGlyph::File)) {}

// A valid parent is a row of this flat table and has nothing below it; Qt asks for the top level
// with an invalid one.
int TBackupFileModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TBackupFileModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : colCount; }

QString TBackupFileModel::TypeText(const QString& name, bool encryptedMember) {
    static const QMimeDatabase mimes;
    QString base = name;
    const char* stored = nullptr;
    const QString lower = name.toLower();
    // Only the storing suffix comes off, so the ending inside it decides the kind: "a.txt.gz" is
    // looked up as "a.txt", and the result is then put into the text for compressed files.
    if (lower.endsWith(QLatin1String(".gze"))) {
        base.chop(4);
        stored = texts::window::kStoredBoth;
    } else if (lower.endsWith(QLatin1String(".gz"))) {
        base.chop(3);
        stored = texts::window::kStoredCompressed;
    } else if (lower.endsWith(QLatin1String(".enc"))) {
        base.chop(4);
        stored = texts::window::kStoredEncrypted;
    } else if (encryptedMember) {
        stored = texts::window::kStoredEncrypted;
    }
    // Matching by extension never opens the file, which matters because a member of an archive has
    // no file of its own on disk.
    const QMimeType mime = mimes.mimeTypeForFile(base, QMimeDatabase::MatchExtension);
    QString kind;
    if (!mime.isDefault()) {
        kind = mime.comment();
    } else {
        // A dot at the very start or end gives no usable extension: ".profile" (dot at 0) and
        // "name." both get the plain text for a file, while "a.xyz" is described with "XYZ".
        const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
        kind = dot > 0 && dot + 1 < base.size()
                   ? Qs(FormatText(Translate(texts::window::kFileOfType), Ss(base.mid(dot + 1).toUpper())))
                   : Qs(Translate(texts::window::kFile));
    }
    return stored ? Qs(FormatText(Translate(stored), Ss(kind))) : kind;
}

const QString& TBackupFileModel::TypeOf(const TRow& row) const {
    // The type depends only on the name's ending (and on how a member is stored).
    const QString lower = row.Name.toLower();
    // The key keeps a storing suffix together with the ending before it. For "report.txt.gz" the
    // last dot is at 10 and the one before it at 6, so the key is ".txt.gz" and not ".gz", which
    // would give all compressed files one type.
    qsizetype dot = lower.lastIndexOf(QLatin1Char('.'));
    if (dot > 0 && (lower.endsWith(QLatin1String(".gz")) || lower.endsWith(QLatin1String(".gze")) ||
                    lower.endsWith(QLatin1String(".enc")))) {
        const qsizetype inner = lower.lastIndexOf(QLatin1Char('.'), dot - 1);
        if (inner > 0) dot = inner;
    }
    QString key = (dot > 0 ? lower.mid(dot) : QString()) + (row.Encrypted ? QLatin1String("|e") : QLatin1String(""));
    // The lookup in the MIME database and the translation run once per key; painting and sorting
    // by type then read the cached text.
    auto it = FTypes.find(key);
    if (it == FTypes.end()) it = FTypes.insert(key, TypeText(row.Name, row.Encrypted && row.Member));
    return it.value();
}

QVariant TBackupFileModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(FRows.size())) return {};
    const TRow& r = FRows[static_cast<size_t>(index.row())];
    if (role == PathRole) return r.Path;
    if (role == Qt::ToolTipRole) return r.Path;
    if (role == Qt::DecorationRole && index.column() == colName) return FFileIcon;
    if (role == Qt::TextAlignmentRole && index.column() == colSize)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case colName:
            return r.Name;
        case colSize:
            return Qs(FormatSize(r.Size));
        case colType:
            return TypeOf(r);
        case colDate:
            // A time of 0 means unknown and leaves the cell blank instead of showing a date in
            // 1970.
            return r.Time > 0 ? QLocale().toString(QDateTime::fromSecsSinceEpoch(r.Time), QLocale::ShortFormat)
                              : QString();
        default:
            return {};
    }
}

QVariant TBackupFileModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::TextAlignmentRole && section == colSize)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (section) {
        case colName:
            return Qs(Translate(texts::window::kColumnName));
        case colSize:
            return Qs(Translate(texts::window::kColumnSize));
        case colType:
            return Qs(Translate(texts::window::kColumnType));
        case colDate:
            return Qs(Translate(texts::window::kColumnDate));
        default:
            return {};
    }
}

// Signals only when the count leaves or reaches zero: with two listings under way it goes 0, 1, 2,
// 1, 0, and BusyChanged comes once with true and once with false.
void TBackupFileModel::SetPending(int delta) {
    const bool was = FPending > 0;
    FPending += delta;
    if (was != (FPending > 0)) emit BusyChanged(FPending > 0);
}

void TBackupFileModel::SetPlace(const TBackupPlace& place) {
    FPlace = place;
    beginResetModel();
    FRows.clear();
    endResetModel();
    // The ticket is taken even for an empty path, so a listing still running for the former place
    // cannot fill the table that was just cleared.
    const quint64 ticket = ++FTicket;
    if (place.Path.empty()) {
        emit Listed();
        return;
    }
    SetPending(+1);
    FLister.List(place, this, [this, ticket](TBackupListing listing) {
        // Must come before the ticket check: an overtaken listing was counted too, and without
        // this the model would stay busy for good.
        SetPending(-1);
        // Only the newest request counts.
        if (ticket != FTicket) return;
        beginResetModel();
        FRows.clear();
        FRows.reserve(listing.Files.size());
        int rank = 0;
        for (TBackupEntry& e : listing.Files) {
            TRow r;
            r.Name = Qs(e.Name);
            r.Path = Qs(e.Path);
            r.Size = e.Size;
            r.Time = e.Time;
            // Holds only because the listing delivers its files already sorted by name; the rank
            // then replaces comparing names in every later sort.
            r.NameRank = rank++;
            r.Encrypted = e.Encrypted;
            r.Member = e.Kind == TBrowseKind::bkMember;
            FRows.push_back(std::move(r));
        }
        Arrange();
        endResetModel();
        // A failed listing still shows the files it had collected, and Listed follows the failure
        // message, so a listener waiting for Listed is released either way.
        if (!listing.Ok) emit ListingFailed(Qs(listing.Error));
        emit Listed();
    });
}

void TBackupFileModel::Refresh() { SetPlace(FPlace); }

QString TBackupFileModel::SourcePathOf(int row) const {
    return row >= 0 && row < static_cast<int>(FRows.size()) ? FRows[static_cast<size_t>(row)].Path : QString();
}

// Reorders the rows without telling the views, so callers must wrap it in a model reset or a
// layout change.
void TBackupFileModel::Arrange() {
    // The listing came sorted by name; every other order breaks its ties by name.
    auto byKey = [this](auto key) {
        std::stable_sort(FRows.begin(), FRows.end(), [&](const TRow& a, const TRow& b) {
            const auto ka = key(a), kb = key(b);
            if (ka != kb) return FSortOrder == Qt::AscendingOrder ? ka < kb : kb < ka;
            // Ties turn with the order: two files of equal size stand A, B when ascending and B, A
            // when descending. Ranks are unique, so no two rows compare equal.
            return FSortOrder == Qt::AscendingOrder ? a.NameRank < b.NameRank : b.NameRank < a.NameRank;
        });
    };
    switch (FSortColumn) {
        case colSize:
            byKey([](const TRow& r) { return r.Size; });
            break;
        case colType:
            // The lambda returns a copy of the text, not TypeOf's reference, which an insertion
            // into the cache for the second row could leave dangling.
            byKey([this](const TRow& r) { return TypeOf(r); });
            break;
        case colDate:
            byKey([](const TRow& r) { return r.Time; });
            break;
        default:
            byKey([](const TRow&) { return 0; });
            break;
    }
}

void TBackupFileModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= colCount) return;
    FSortColumn = column;
    FSortOrder = order;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Selections and the current row follow their files.
    for (size_t r = 0; r < FRows.size(); ++r) FRows[r].Slot = static_cast<int>(r);
    Arrange();
    std::vector<int> newRow(FRows.size());
    // Inverts the order: if rows A, B, C become C, A, B, their slots read 2, 0, 1 and newRow
    // becomes 1, 2, 0, so an index on A moves from row 0 to row 1.
    for (size_t r = 0; r < FRows.size(); ++r) newRow[static_cast<size_t>(FRows[r].Slot)] = static_cast<int>(r);
    // Fetched only after layoutAboutToBeChanged, because selection models may create further
    // persistent indexes in answer to that signal.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before) after.push_back(index(newRow[static_cast<size_t>(i.row())], i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace qv
