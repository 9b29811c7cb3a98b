// The main window's settings: section "Config" of the settings file mapped onto the controls when
// the window is created, and collected from them when it closes. The file itself is the start-up
// library's business.
#include <QCheckBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QTreeView>

#include "gui/BackupTreeModel.h"
#include "gui/MainForm.h"
#include "gui/QtText.h"
#include "startup/ConfigSettings.h"

namespace qv {

namespace {

// Day numbers count from 1899-12-30, Julian days from 4713 BC.
constexpr qint64 kJulianDayOfDayZero = 2415019;

QDate DateOfDayNumber(int32_t day) { return QDate::fromJulianDay(day + kJulianDayOfDayZero); }
int32_t DayNumberOf(const QDate& date) { return static_cast<int32_t>(date.toJulianDay() - kJulianDayOfDayZero); }

}  // namespace

TConfigSettings TMainForm::DesignSettings() const {
    // As designed: the client size, centred on the primary screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, kDesignWidth, kDesignHeight);
    const int left = area.x() + (area.width() - kDesignWidth) / 2;
    const int top = area.y() + (area.height() - kDesignHeight) / 2;
    return DefaultConfigSettings(top, left, kDesignHeight, kDesignWidth);
}

void TMainForm::ReadSettings() {
    const TConfigSettings design = DesignSettings();
    TConfigSettings s = design;
    ReadConfigSettings(FIniName, s);
    // The stored size is the window's outer size; the frame is known once the window is shown.
    FStoredGeometry = QRect(s.Left, s.Top, s.Width, s.Height);
    FGeometryStored = s.Width != design.Width || s.Height != design.Height;
    move(s.Left, s.Top);
    resize(FGeometryStored ? QSize(s.Width, s.Height) : QSize(kDesignWidth, kDesignHeight));
    Splitter->setSizes({s.Split, std::max(width() - s.Split, 1)});
    FSource = s.Source;
    FTarget = s.Target;
    switch (s.Mode) {
        case TModeSetting::msFiles:
            rbFiles->setChecked(true);
            break;
        case TModeSetting::msDirectory:
            rbDirs->setChecked(true);
            break;
        default:
            rbSched->setChecked(true);
            break;
    }
    cbProtected->setChecked(s.ReadProtected);
    cbGZip->setChecked(s.Unpack);
    FDeltaTime = s.Timespan;
    FDstIgnore = s.IgnoreDst;
    dtpRest->setDate(DateOfDayNumber(s.RestoreDate));
    edFilter->setText(Qs(s.SubDirMask));
    edDriveId->setText(Qs(s.DriveID));
}

void TMainForm::ApplyStoredGeometry() {
    if (!FGeometryStored) return;
    // Outer size as stored: the client is smaller by the frame.
    const QSize frame = frameGeometry().size() - size();
    resize(FStoredGeometry.size() - frame);
    move(FStoredGeometry.topLeft());
}

TConfigSettings TMainForm::CollectSettings() const {
    TConfigSettings s = DesignSettings();
    const QRect outer = frameGeometry();
    s.Top = outer.y();
    s.Left = outer.x();
    s.Height = outer.height();
    s.Width = outer.width();
    s.Split = Splitter->sizes().value(0, kDesignSplit);
    // The tree's folder, not the base folder a schedule run used.
    s.Source = Ss(FTreeModel->PathOf(ShellTreeView->currentIndex()));
    s.Target = Ss(edTarget->text());
    s.Mode = rbFiles->isChecked() ? TModeSetting::msFiles
             : rbDirs->isChecked() ? TModeSetting::msDirectory
                                   : TModeSetting::msSchedule;
    s.ReadProtected = cbProtected->isChecked();
    s.Unpack = cbGZip->isChecked();
    s.Timespan = FDeltaTime;
    s.IgnoreDst = FDstIgnore;
    s.RestoreDate = DayNumberOf(dtpRest->date());
    s.SubDirMask = Ss(edFilter->text());
    s.DriveID = Ss(edDriveId->text());
    return s;
}

void TMainForm::FormClose() {
    // Writing errors are not reported; the old file then stays as it was.
    WriteConfigSettings(FIniName, CollectSettings());
}

}  // namespace qv
