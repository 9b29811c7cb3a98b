#pragma once
// The information dialog: an icon, a message, OK, and a list of detail lines that the Details
// button opens and closes (the closing summary of a restore with errors). The open list can be
// copied to the clipboard and saved as a text file. Runs on the window thread.
#include <QDialog>
#include <QPoint>
#include <QStringList>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;
class QWidget;

namespace qv {

enum class TInfoIcon : int { iiInfo = 0, iiError = 1 };

class TDetailInfoDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 386;
    static constexpr int kDesignHeight = 180;
    static constexpr int kTopHeight = 86;   // the top panel: icon, message, buttons
    static constexpr int kListHeight = 94;  // the list below it when open

    explicit TDetailInfoDialog(QWidget* parent = nullptr);

    // Shows the dialog modally with the list closed: at `apos` (top-left, kept in the work area),
    // or centred when both coordinates are negative. An empty title keeps "Information".
    void Execute(QPoint apos, const QString& title, const QString& info, TInfoIcon icon, const QStringList& details);
    // Opens or closes the list.
    void btDetailsClick();
    bool ShowDetails() const { return FShowDetails; }

    // Where "Save" writes; by default a file dialog asks (empty: not saved). For tests.
    using TAskSaveName = std::function<QString(QWidget*)>;
    void SetAskSaveName(TAskSaveName ask) { FAskSaveName = std::move(ask); }
    // Copies the selected lines, or all when none is selected.
    void CopyLines();
    // Saves all lines as UTF-8 text, one per line; false (after telling the user) when it cannot.
    bool SaveLines();

    void reject() override;

private:
    void ApplyHeight();
    QStringList AllLines() const;

    bool FShowDetails = false;
    int FTopHeight = kTopHeight;
    TAskSaveName FAskSaveName;
    QWidget* pnTop;
    QLabel* imIcon;
    QLabel* laInfo;
    QToolButton* btCopy;
    QToolButton* btSave;
    QPushButton* btDetails;
    QPushButton* OKBtn;
    QListWidget* lbDetails;
};

// A fresh dialog for one summary: created, shown modally, freed.
void ShowDetailInfo(QPoint apos, const QString& title, const QString& info, TInfoIcon icon, const QStringList& details);

}  // namespace qv
