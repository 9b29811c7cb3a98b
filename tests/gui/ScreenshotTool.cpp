// Renders the main window and every dialog offscreen to PNG files, for the README and for looking
// at layouts and translations. Usage: qv_gui_screenshots OUTDIR [LANG]
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QStyleFactory>
#include <QTimer>

#include "GuiTestUtil.h"
#include "gui/MainForm.h"

using namespace qv;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    TMainForm form;
    form.show();
    qvtest::WaitUntil([] { return false; }, 500);
    form.grab().save(out + "/main.png");
    return 0;
}
