/*
 * Shows a modal message with a detail list that starts closed. The constructor builds the widgets
 * and connects them; Execute then fills in the texts, measures the top panel and runs the event
 * loop until the dialog closes. FShowDetails and FTopHeight are the shared state: ApplyHeight
 * derives the visible widgets and the size limits from them, so a change to either must be
 * followed by a call to it. Copying and saving read the lines back from the list widget.
 */
#include "gui/DetailInfoDialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include "core/Translate.h"
#include "gui/DialogTexts.h"
#include "gui/DialogExtraTexts.h"
#include "gui/Accelerators.h"
#include "gui/Glyphs.h"
#include "gui/MessageBoxes.h"
#include "gui/Placement.h"
#include "gui/QtText.h"

namespace qv {

TDetailInfoDialog::TDetailInfoDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("DetailInfoDialog"));
    setWindowTitle(Qs(Translate(kDomainDialogs, texts::dialogs::kInformation)));

    pnTop = new QWidget(this);
    pnTop->setObjectName(QStringLiteral("pnTop"));
    imIcon = new QLabel(pnTop);
    imIcon->setObjectName(QStringLiteral("imIcon"));
    imIcon->setFixedSize(32, 32);
    laInfo = new QLabel(pnTop);
    laInfo->setObjectName(QStringLiteral("laInfo"));
    laInfo->setWordWrap(true);
    laInfo->setTextFormat(Qt::PlainText);
    laInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    laInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    laInfo->setMinimumSize(311, 39);

    btCopy = new QToolButton(pnTop);
    btCopy->setObjectName(QStringLiteral("btCopy"));
    btCopy->setIcon(GlyphIcon(TGlyph::Copy));
    btCopy->setToolTip(Qs(Translate(kDomainDialogs, texts::dialogextra::kCopyList)));
    btCopy->setAccessibleName(btCopy->toolTip());
    btSave = new QToolButton(pnTop);
    btSave->setObjectName(QStringLiteral("btSave"));
    btSave->setIcon(GlyphIcon(TGlyph::Save));
    btSave->setToolTip(Qs(Translate(kDomainDialogs, texts::dialogextra::kSaveList)));
    btSave->setAccessibleName(btSave->toolTip());

    btDetails = new QPushButton(Qs(Translate(kDomainDialogs, texts::dialogs::kDetails)), pnTop);
    btDetails->setObjectName(QStringLiteral("btDetails"));
    // Push buttons in a dialog are auto-default otherwise, and Enter on the focused Details button
    // would press it; this way Enter goes to the default button, OK.
    btDetails->setAutoDefault(false);
    OKBtn = new QPushButton(GlyphIcon(TGlyph::Ok), Qs(Translate(kDomainDialogs, texts::dialogs::kOk)), pnTop);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);

    auto* top = new QGridLayout(pnTop);
    top->setContentsMargins(12, 8, 10, 7);
    top->addWidget(imIcon, 0, 0, 2, 1, Qt::AlignTop | Qt::AlignHCenter);
    top->addWidget(laInfo, 0, 1, 1, 5);
    top->addWidget(btCopy, 1, 1);
    top->addWidget(btSave, 1, 2);
    // Column 3 is empty and takes the spare width, which keeps Copy and Save at the left and
    // Details and OK at the right.
    top->setColumnStretch(3, 1);
    top->addWidget(btDetails, 1, 4);
    top->addWidget(OKBtn, 1, 5);
    top->setColumnMinimumWidth(0, 45);

    lbDetails = new QListWidget(this);
    lbDetails->setObjectName(QStringLiteral("lbDetails"));
    lbDetails->setUniformItemSizes(true);
    // A long path loses its middle, not the file's name at its end; the tooltip shows all of it.
    lbDetails->setTextElideMode(Qt::ElideMiddle);
    lbDetails->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbDetails->setAccessibleName(Qs(Translate(kDomainDialogs, texts::dialogs::kDetails)).remove(QLatin1Char('&')));
    auto* copy = new QAction(lbDetails);
    copy->setShortcut(QKeySequence::Copy);
    // Limited to the list having the focus, so that the copy shortcut still serves text selected
    // in laInfo.
    copy->setShortcutContext(Qt::WidgetShortcut);
    lbDetails->addAction(copy);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnTop);
    layout->addWidget(lbDetails, 1);

    connect(btDetails, &QPushButton::clicked, this, &TDetailInfoDialog::btDetailsClick);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCopy, &QToolButton::clicked, this, &TDetailInfoDialog::CopyLines);
    connect(copy, &QAction::triggered, this, &TDetailInfoDialog::CopyLines);
    connect(btSave, &QToolButton::clicked, this, [this] { SaveLines(); });

    setTabOrder(OKBtn, btDetails);
    setTabOrder(btDetails, lbDetails);
    setTabOrder(lbDetails, btCopy);
    setTabOrder(btCopy, btSave);
    AddAccelerators(*this);
    resize(kDesignWidth, kDesignHeight);
}

// Esc and a close request end in QDialog::reject(); the message has a single outcome, so both
// count as OK.
void TDetailInfoDialog::reject() { accept(); }

// Applies FShowDetails to the widgets and the window limits. Closed, the height is pinned by an
// equal minimum and maximum; open, just the minimum remains. With FTopHeight at 86 the window is
// 86 high closed and 86 + 94 = 180 open. A width the user has enlarged is kept, but it is at least
// kDesignWidth.
void TDetailInfoDialog::ApplyHeight() {
    lbDetails->setVisible(FShowDetails);
    btCopy->setVisible(FShowDetails);
    btSave->setVisible(FShowDetails);
    btDetails->setIcon(GlyphIcon(FShowDetails ? TGlyph::Collapse : TGlyph::Expand));
    const int w = std::max(width(), kDesignWidth);
    if (FShowDetails) {
        // The open list may be made larger to read long lines.
        setMinimumSize(kDesignWidth, FTopHeight + kListHeight);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(w, FTopHeight + kListHeight);
    } else {
        setMinimumSize(kDesignWidth, FTopHeight);
        setMaximumSize(QWIDGETSIZE_MAX, FTopHeight);
        resize(w, FTopHeight);
    }
}

void TDetailInfoDialog::btDetailsClick() {
    FShowDetails = !FShowDetails;
    ApplyHeight();
}

void TDetailInfoDialog::Execute(QPoint apos, const QString& title, const QString& info, TInfoIcon icon,
                                const QStringList& details) {
    const QIcon glyph = GlyphIcon(icon == TInfoIcon::iiError ? TGlyph::Error : TGlyph::Info);
    imIcon->setPixmap(glyph.pixmap(QSize(32, 32), devicePixelRatioF()));
    if (!title.isEmpty()) setWindowTitle(title);
    laInfo->setText(info);
    lbDetails->clear();
    lbDetails->addItems(details);
    for (int i = 0; i < lbDetails->count(); ++i) lbDetails->item(i)->setToolTip(lbDetails->item(i)->text());
    // The top panel as designed, or higher when the font or the message needs it.
    pnTop->layout()->activate();
    // Measured after activate(), which makes the layout take in the new message. A minimum of 120
    // gives FTopHeight 120 and an open height of 214; a minimum of 70 stays at 86.
    FTopHeight = std::max(kTopHeight, pnTop->layout()->totalMinimumSize().height());
    pnTop->setFixedHeight(FTopHeight);
    FShowDetails = false;
    ApplyHeight();
    // The height must be settled first, since centring depends on the window's size.
    PlaceWindow(*this, apos);
    OKBtn->setFocus();
    exec();
}

QStringList TDetailInfoDialog::AllLines() const {
    QStringList lines;
    lines.reserve(lbDetails->count());
    for (int i = 0; i < lbDetails->count(); ++i) lines.push_back(lbDetails->item(i)->text());
    return lines;
}

// Walks the rows from top to bottom, so selected lines are copied in list order, whatever order
// they were clicked in. Two lines a and b become "a\nb\n".
void TDetailInfoDialog::CopyLines() {
    QStringList lines;
    for (int i = 0; i < lbDetails->count(); ++i) {
        if (lbDetails->item(i)->isSelected()) lines.push_back(lbDetails->item(i)->text());
    }
    if (lines.isEmpty()) lines = AllLines();
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

bool TDetailInfoDialog::SaveLines() {
    QString name;
    // The hook replaces the file dialog when set; an empty name from either means cancelled and
    // returns false without a message.
    if (FAskSaveName) {
        name = FAskSaveName(this);
    } else {
        name = QFileDialog::getSaveFileName(this, Qs(Translate(kDomainDialogs, texts::dialogextra::kSaveList)),
                                            QDir::homePath(),
                                            Qs(Translate(kDomainDialogs, texts::dialogextra::kTextFiles)));
    }
    if (name.isEmpty()) return false;
    // Written in full or not at all: an existing file is replaced only by the complete list.
    QSaveFile file(name);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        const QByteArray text = (AllLines().join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
        // commit() runs only after a full write. If the write falls short, QSaveFile drops its
        // temporary file on destruction and the file at that name stays as it was.
        ok = file.write(text) == text.size() && file.commit();
    }
    if (!ok) {
        const QString reason = file.errorString();
        ErrorBox(Qs(FormatText(Translate(kDomainDialogs, texts::dialogextra::kSaveFailed),
                               Ss(QDir::toNativeSeparators(name)), Ss(reason))));
    }
    return ok;
}

void ShowDetailInfo(QPoint apos, const QString& title, const QString& info, TInfoIcon icon, const QStringList& details) {
    // The parent is null when no window of the program is active. Deleting the dialog takes it off
    // its parent's child list, so the unique_ptr and the parent do not both free it.
    auto dialog = std::make_unique<TDetailInfoDialog>(QApplication::activeWindow());
    dialog->Execute(apos, title, info, icon, details);
}

}  // namespace qv
